<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>MTEXT</name>
    <message>
        <source>The application cannot communicate with the TRMC Server and will now close.</source>
        <translation>La aplicación no puede comunicarse con el servidor TRMC y se cerrará ahora.</translation>
    </message>
    <message>
        <source>Your device is registered with TRMC, but has not been provisioned.
Please contact your admin for manually provisioning your drive.</source>
        <translation>Su dispositivo está registrado en TRMC, pero no se ha aprovisionado.
Póngase en contacto con su administrador para aprovisionar su unidad manualmente.</translation>
    </message>
    <message>
        <source>Failed to register device. Error code: 0x%08X .</source>
        <translation>No se pudo registrar el dispositivo. Código de error: 0x%08X .</translation>
    </message>
    <message>
        <source>Current cloud managed device was not found in server database. Please contact Tovarel support</source>
        <translation>No se encontró el dispositivo administrado en la nube en la base de datos del servidor. Póngase en contacto con el soporte de Tovarel</translation>
    </message>
    <message>
        <source>Antivirus</source>
        <translation>Antivirus</translation>
    </message>
    <message>
        <source>Enable real-time scanning</source>
        <translation>Activar el análisis en tiempo real</translation>
    </message>
    <message>
        <source>Disable real-time scanning</source>
        <translation>Desactivar el análisis en tiempo real</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>Configuración</translation>
    </message>
    <message>
        <source>Antivirus scan is still in progress and will be stopped.</source>
        <translation>El análisis antivirus sigue en curso y se detendrá.</translation>
    </message>
    <message>
        <source>Real Time Scanning has been enabled
on the drive letter &apos;%s&apos;</source>
        <translation>El análisis en tiempo real se ha activado
en la unidad &apos;%s&apos;</translation>
    </message>
    <message>
        <source>UDW: Success</source>
        <translation>UDW: Correcto</translation>
    </message>
    <message>
        <source>Device reported an error.</source>
        <translation>El dispositivo informó de un error.</translation>
    </message>
    <message>
        <source>UDW: Operation failed.</source>
        <translation>UDW: La operación ha fallado.</translation>
    </message>
    <message>
        <source>UDW: Failed to initialize DeviceSDK.</source>
        <translation>UDW: No se pudo inicializar DeviceSDK.</translation>
    </message>
    <message>
        <source>UDW: Unit failed.</source>
        <translation>UDW: Error de la unidad.</translation>
    </message>
    <message>
        <source>Timeout while waiting for the device.</source>
        <translation>Se agotó el tiempo de espera del dispositivo.</translation>
    </message>
    <message>
        <source>UDW: Failed to select active device.</source>
        <translation>UDW: No se pudo seleccionar el dispositivo activo.</translation>
    </message>
    <message>
        <source>UDW: Device enumeration failed.</source>
        <translation>UDW: Error al enumerar los dispositivos.</translation>
    </message>
    <message>
        <source>UDW: Formatting device failed.</source>
        <translation>UDW: Error al formatear el dispositivo.</translation>
    </message>
    <message>
        <source>UDW: Failed to change user password.</source>
        <translation>UDW: No se pudo cambiar la contraseña de usuario.</translation>
    </message>
    <message>
        <source>UDW: Failed to change administrative password.</source>
        <translation>UDW: No se pudo cambiar la contraseña de administrador.</translation>
    </message>
    <message>
        <source>UDW: Login failed.</source>
        <translation>UDW: Error de inicio de sesión.</translation>
    </message>
    <message>
        <source>UDW: Logout failed.</source>
        <translation>UDW: Error al cerrar la sesión.</translation>
    </message>
    <message>
        <source>UDW: Failed to change user password</source>
        <translation>UDW: No se pudo cambiar la contraseña de usuario</translation>
    </message>
    <message>
        <source>UDW: Failed to reset device.</source>
        <translation>UDW: No se pudo restablecer el dispositivo.</translation>
    </message>
    <message>
        <source>UDW: Failed to write into hidden area</source>
        <translation>UDW: Error al escribir en el área oculta</translation>
    </message>
    <message>
        <source>UDW: Failed to read from hidden area</source>
        <translation>UDW: Error al leer del área oculta</translation>
    </message>
    <message>
        <source>UDW: Device not found.</source>
        <translation>UDW: No se encontró el dispositivo.</translation>
    </message>
    <message>
        <source>UDW: Security partition not found.</source>
        <translation>UDW: No se encontró la partición segura.</translation>
    </message>
    <message>
        <source>UDW: CD partition not found.</source>
        <translation>UDW: No se encontró la partición de CD.</translation>
    </message>
    <message>
        <source>UDW: Wrong Password.</source>
        <translation>UDW: Contraseña incorrecta.</translation>
    </message>
    <message>
        <source>UDW: Input password too short.</source>
        <translation>UDW: La contraseña introducida es demasiado corta.</translation>
    </message>
    <message>
        <source>UDW: Input password too long.</source>
        <translation>UDW: La contraseña introducida es demasiado larga.</translation>
    </message>
    <message>
        <source>UDW: Exceeded number of attempts.</source>
        <translation>UDW: Se superó el número de intentos.</translation>
    </message>
    <message>
        <source>UDW: Device is in use by another application.</source>
        <translation>UDW: Otra aplicación está usando el dispositivo.</translation>
    </message>
    <message>
        <source>UDW: New password must differ from the old password.</source>
        <translation>UDW: La nueva contraseña debe ser distinta de la anterior.</translation>
    </message>
    <message>
        <source>UDW: Function not implemented.</source>
        <translation>UDW: Función no implementada.</translation>
    </message>
    <message>
        <source>UDW: Operation canceled.</source>
        <translation>UDW: Operación cancelada.</translation>
    </message>
    <message>
        <source>UDW: Please assure yourself that the switch button on the device is not on the &apos;Lock&apos; position</source>
        <translation>UDW: Asegúrese de que el interruptor del dispositivo no esté en la posición &apos;Lock&apos;</translation>
    </message>
    <message>
        <source>UDW: Undocumented error.</source>
        <translation>UDW: Error no documentado.</translation>
    </message>
    <message>
        <source>Unspecified error occurred.</source>
        <translation>Se produjo un error no especificado.</translation>
    </message>
    <message>
        <source>Undocumented error 0x%08X occurred.</source>
        <translation>Se produjo el error no documentado 0x%08X.</translation>
    </message>
    <message>
        <source>File already exists.</source>
        <translation>El archivo ya existe.</translation>
    </message>
    <message>
        <source>There is not enough space to continue the operation.</source>
        <translation>No hay espacio suficiente para continuar la operación.</translation>
    </message>
    <message>
        <source>Encrypted file system on the device has been tampered with.</source>
        <translation>El sistema de archivos cifrado del dispositivo ha sido manipulado.</translation>
    </message>
    <message>
        <source>Failed to write to file stream.</source>
        <translation>Error al escribir en el flujo de archivo.</translation>
    </message>
    <message>
        <source>Failed to read from file stream.</source>
        <translation>Error al leer del flujo de archivo.</translation>
    </message>
    <message>
        <source>Failed to write into secure stream.</source>
        <translation>Error al escribir en el flujo seguro.</translation>
    </message>
    <message>
        <source>Failed to read from secure stream.</source>
        <translation>Error al leer del flujo seguro.</translation>
    </message>
    <message>
        <source>Invalid file or directory name.</source>
        <translation>Nombre de archivo o carpeta no válido.</translation>
    </message>
    <message>
        <source>Parameter is out of range</source>
        <translation>Parámetro fuera de rango</translation>
    </message>
    <message>
        <source>Property bag not yet initialized</source>
        <translation>Almacén de propiedades aún no inicializado</translation>
    </message>
    <message>
        <source>Property not set</source>
        <translation>Propiedad no definida</translation>
    </message>
    <message>
        <source>Encrypted file was opened as read-only.</source>
        <translation>El archivo cifrado se abrió como de solo lectura.</translation>
    </message>
    <message>
        <source>Failed to read an application property.</source>
        <translation>No se pudo leer una propiedad de la aplicación.</translation>
    </message>
    <message>
        <source>Failed to write an application property.</source>
        <translation>No se pudo escribir una propiedad de la aplicación.</translation>
    </message>
    <message>
        <source>Failed to set a new password. Some other applications may be accessing the device. Please close them and try again.</source>
        <translation>No se pudo establecer la nueva contraseña. Es posible que otras aplicaciones estén usando el dispositivo. Ciérrelas e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>Tovarel Bastyn HDD Manager can not continue until the Write Protect Switch is disabled. Please move the switch to the disable position and retry.</source>
        <translation>Tovarel Bastyn HDD Manager no puede continuar hasta que se desactive el interruptor de protección contra escritura. Mueva el interruptor a la posición de desactivado e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>The device has not connected to the server in a long time. The data has been erased.</source>
        <translation>El dispositivo no se ha conectado al servidor desde hace mucho tiempo. Los datos se han borrado.</translation>
    </message>
    <message>
        <source>Unexpected OSS status.</source>
        <translation>Estado de OSS inesperado.</translation>
    </message>
    <message>
        <source>Failed to initialize certificate data.</source>
        <translation>No se pudieron inicializar los datos del certificado.</translation>
    </message>
    <message>
        <source>Failed to convert certificate.</source>
        <translation>No se pudo convertir el certificado.</translation>
    </message>
    <message>
        <source>Device is disabled. Please contact the device administrator.</source>
        <translation>El dispositivo está desactivado. Póngase en contacto con el administrador del dispositivo.</translation>
    </message>
    <message>
        <source>Property is too big.</source>
        <translation>La propiedad es demasiado grande.</translation>
    </message>
    <message>
        <source>CURL error</source>
        <translation>Error de CURL</translation>
    </message>
    <message>
        <source>HTTP error</source>
        <translation>Error de HTTP</translation>
    </message>
    <message>
        <source>Response is not in XML format</source>
        <translation>La respuesta no está en formato XML</translation>
    </message>
    <message>
        <source>Empty XML</source>
        <translation>XML vacío</translation>
    </message>
    <message>
        <source>Fault in SOAP response</source>
        <translation>Error en la respuesta SOAP</translation>
    </message>
    <message>
        <source>Password is empty or does not match</source>
        <translation>La contraseña está vacía o no coincide</translation>
    </message>
    <message>
        <source>Buffer size must be multiple of block size.</source>
        <translation>El tamaño del búfer debe ser múltiplo del tamaño de bloque.</translation>
    </message>
    <message>
        <source>Failed to initialize crypt api.</source>
        <translation>No se pudo inicializar la interfaz de cifrado.</translation>
    </message>
    <message>
        <source>Encryption algorithm is not the same as decryption algorithm.</source>
        <translation>El algoritmo de cifrado no coincide con el de descifrado.</translation>
    </message>
    <message>
        <source>Buffer is too small</source>
        <translation>El búfer es demasiado pequeño</translation>
    </message>
    <message>
        <source>Encryption is not initialized</source>
        <translation>El cifrado no está inicializado</translation>
    </message>
    <message>
        <source>Decryption is not initialized</source>
        <translation>El descifrado no está inicializado</translation>
    </message>
    <message>
        <source>Input data is not authentic</source>
        <translation>Los datos de entrada no son auténticos</translation>
    </message>
    <message>
        <source>Password is too short</source>
        <translation>La contraseña es demasiado corta</translation>
    </message>
    <message>
        <source>Password is too long</source>
        <translation>La contraseña es demasiado larga</translation>
    </message>
    <message>
        <source>Encryption initialization failed.</source>
        <translation>Error al inicializar el cifrado.</translation>
    </message>
    <message>
        <source>Failed to save encryption parameters.</source>
        <translation>No se pudieron guardar los parámetros de cifrado.</translation>
    </message>
    <message>
        <source>Invalid encrypted file header.</source>
        <translation>Encabezado de archivo cifrado no válido.</translation>
    </message>
    <message>
        <source>Failed to read file.</source>
        <translation>No se pudo leer el archivo.</translation>
    </message>
    <message>
        <source>Stream is not initialized</source>
        <translation>El flujo no está inicializado</translation>
    </message>
    <message>
        <source>Failed to read from stream</source>
        <translation>Error al leer del flujo</translation>
    </message>
    <message>
        <source>The security database from the device is in a older format that the current application cannot understand.
Please contact your administrator.</source>
        <translation>La base de datos de seguridad del dispositivo tiene un formato anterior que la aplicación actual no entiende.
Póngase en contacto con su administrador.</translation>
    </message>
    <message>
        <source>The security database from the device is in an newer format that the current application cannot understand.
Please contact your administrator for an upgrade.</source>
        <translation>La base de datos de seguridad del dispositivo tiene un formato más reciente que la aplicación actual no entiende.
Póngase en contacto con su administrador para obtener una actualización.</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Actualizar</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Más tarde</translation>
    </message>
    <message>
        <source>New Drive Setup</source>
        <translation>Configuración de una unidad nueva</translation>
    </message>
    <message>
        <source>Login to Drive</source>
        <translation>Iniciar sesión en la unidad</translation>
    </message>
    <message>
        <source>Please wait ...</source>
        <translation>Espere, por favor ...</translation>
    </message>
    <message>
        <source>Setting up your Tovarel device...</source>
        <translation>Configurando su dispositivo Tovarel...</translation>
    </message>
    <message>
        <source>Canceling...</source>
        <translation>Cancelando...</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Failed to load DW library</source>
        <translation>No se pudo cargar la biblioteca DW</translation>
    </message>
    <message>
        <source>Validating Device Security. Please Wait...</source>
        <translation>Validando la seguridad del dispositivo. Espere, por favor...</translation>
    </message>
    <message>
        <source>Set configuration (property %1)...</source>
        <translation>Estableciendo la configuración (propiedad %1)...</translation>
    </message>
    <message>
        <source>Tovarel Bastyn HDD Manager</source>
        <translation>Tovarel Bastyn HDD Manager</translation>
    </message>
    <message>
        <source>Switching partitions...</source>
        <translation>Cambiando de partición...</translation>
    </message>
    <message>
        <source>Mounting secure partition...</source>
        <translation>Montando la partición segura...</translation>
    </message>
    <message>
        <source>Unmounting secure partition...</source>
        <translation>Desmontando la partición segura...</translation>
    </message>
    <message>
        <source>Failed to properly close the secure partition.
Please unplug and replug the device.</source>
        <translation>No se pudo cerrar correctamente la partición segura.
Desconecte el dispositivo y vuelva a conectarlo.</translation>
    </message>
    <message>
        <source>Configuring your device ...</source>
        <translation>Configurando su dispositivo ...</translation>
    </message>
    <message>
        <source>Deleting security parameters...</source>
        <translation>Eliminando los parámetros de seguridad...</translation>
    </message>
    <message>
        <source>Deleting Properties...</source>
        <translation>Eliminando las propiedades...</translation>
    </message>
    <message>
        <source>Saving security parameters...</source>
        <translation>Guardando los parámetros de seguridad...</translation>
    </message>
    <message>
        <source>Unable to connect to the server. Does this system require a connection through a proxy?</source>
        <translation>No se puede conectar con el servidor. ¿Requiere este sistema una conexión a través de un proxy?</translation>
    </message>
    <message>
        <source>Device is trying to receive a file from TRMC server but there is not enough available space.
File size: %d Mb</source>
        <translation>El dispositivo intenta recibir un archivo del servidor TRMC, pero no hay suficiente espacio disponible.
Tamaño del archivo: %d MB</translation>
    </message>
    <message>
        <source>Receiving file from TRMC Server: %d Mb Remaining</source>
        <translation>Recibiendo archivo del servidor TRMC: quedan %d MB</translation>
    </message>
    <message>
        <source>Receiving file from TRMC Server</source>
        <translation>Recibiendo archivo del servidor TRMC</translation>
    </message>
    <message>
        <source>Your device was enabled from the server. You may use it again.</source>
        <translation>Su dispositivo fue habilitado desde el servidor. Puede volver a usarlo.</translation>
    </message>
    <message>
        <source>This device was reported as stolen!
</source>
        <translation>¡Este dispositivo fue denunciado como robado!
</translation>
    </message>
    <message>
        <source>All password information, and data have all been deleted.
</source>
        <translation>Se han eliminado todos los datos y toda la información de contraseñas.
</translation>
    </message>
    <message>
        <source>Your device is currently disabled.
</source>
        <translation>Su dispositivo está deshabilitado actualmente.
</translation>
    </message>
    <message>
        <source>Downloading update...</source>
        <translation>Descargando la actualización...</translation>
    </message>
    <message>
        <source>Extracting files...</source>
        <translation>Extrayendo archivos...</translation>
    </message>
    <message>
        <source>Extracting files: %d %% completed</source>
        <translation>Extrayendo archivos: %d %% completado</translation>
    </message>
    <message>
        <source>You have just received those files:
</source>
        <translation>Acaba de recibir estos archivos:
</translation>
    </message>
    <message>
        <source>There is not enough space to complete a file push operation.</source>
        <translation>No hay espacio suficiente para completar la recepción del archivo.</translation>
    </message>
    <message>
        <source>The file received from TRMC Server could not be unpacked. It may be damaged or not be a ZIP archive.</source>
        <translation>No se pudo descomprimir el archivo recibido del servidor TRMC. Puede estar dañado o no ser un archivo ZIP.</translation>
    </message>
    <message>
        <source>New file received from TRMC server. There is not enough space available for extraction, please extract it locally.
File location: %s</source>
        <translation>Nuevo archivo recibido del servidor TRMC. No hay espacio suficiente para extraerlo; extráigalo localmente.
Ubicación del archivo: %s</translation>
    </message>
    <message>
        <source>The proxy settings hold characters that cannot be read.</source>
        <translation>La configuración del proxy contiene caracteres que no se pueden leer.</translation>
    </message>
    <message>
        <source>The proxy address and user name cannot contain the character &quot;|&quot;.</source>
        <translation>La dirección del proxy y el nombre de usuario no pueden contener el carácter &quot;|&quot;.</translation>
    </message>
    <message>
        <source>The proxy settings can only hold Western European (Latin-1) characters.</source>
        <translation>La configuración del proxy solo admite caracteres de Europa occidental (Latin-1).</translation>
    </message>
    <message>
        <source>The proxy settings are too long: address, user name and password together can hold about 180 characters.</source>
        <translation>La configuración del proxy es demasiado larga: la dirección, el nombre de usuario y la contraseña juntos admiten unos 180 caracteres.</translation>
    </message>
    <message>
        <source>Your security parameters are configured successfully!


To complete the setup wizard and begin using your Tovarel Bastyn HDD, please press the &lt;Finish&gt; button below.


Thank You,
-Team Tovarel</source>
        <translation>¡Sus parámetros de seguridad se han configurado correctamente!


Para completar el asistente de configuración y empezar a usar su Tovarel Bastyn HDD, pulse el botón &lt;Finalizar&gt; de abajo.


Gracias,
-El equipo de Tovarel</translation>
    </message>
    <message>
        <source>Registering the device...</source>
        <translation>Registrando el dispositivo...</translation>
    </message>
    <message>
        <source>TRMC Cloud</source>
        <translation>TRMC Cloud</translation>
    </message>
    <message>
        <source>Do you want to enable TRMC Cloud?</source>
        <translation>¿Desea activar TRMC Cloud?</translation>
    </message>
    <message>
        <source>Enable TRMC Cloud</source>
        <translation>Activar TRMC Cloud</translation>
    </message>
    <message>
        <source>Disable TRMC Cloud</source>
        <translation>Desactivar TRMC Cloud</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Aplicar</translation>
    </message>
    <message>
        <source>Enter TRMC Cloud Account ID: </source>
        <translation>Introduzca el ID de cuenta de TRMC Cloud: </translation>
    </message>
    <message>
        <source>Register</source>
        <translation>Registrar</translation>
    </message>
    <message>
        <source>Unique TRMC Cloud Account IDs are assigned to organizations 
to manage devices from one corporate account. 
Please contact your Admin for your TRMC Cloud Account ID, 
if they have one. </source>
        <translation>Los ID de cuenta de TRMC Cloud únicos se asignan a las organizaciones 
para administrar dispositivos desde una cuenta corporativa. 
Solicite a su administrador su ID de cuenta de TRMC Cloud, 
si dispone de uno. </translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Descripción</translation>
    </message>
    <message>
        <source>Tovarel Remote Management Console - Cloud (TRMC Cloud) allows for subscription based remote management of Tovarel Bastyn HDD Manager. TRMC Cloud allows for device administrators to securely manage remote devices from anywhere in the world.</source>
        <translation>Tovarel Remote Management Console - Cloud (TRMC Cloud) permite la administración remota por suscripción de Tovarel Bastyn HDD Manager. TRMC Cloud permite a los administradores de dispositivos administrar de forma segura dispositivos remotos desde cualquier lugar del mundo.</translation>
    </message>
    <message>
        <source>Failed to save user options.</source>
        <translation>No se pudieron guardar las opciones de usuario.</translation>
    </message>
    <message>
        <source>The password contains a character that cannot be used in a password. Please use other characters.</source>
        <translation>La contraseña contiene un carácter que no se puede usar en una contraseña. Utilice otros caracteres.</translation>
    </message>
    <message>
        <source>Set Password</source>
        <translation>Establecer contraseña</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Contraseña:</translation>
    </message>
    <message>
        <source>Confirm Password:</source>
        <translation>Confirmar contraseña:</translation>
    </message>
    <message>
        <source>&amp;Apply</source>
        <translation>&amp;Aplicar</translation>
    </message>
    <message>
        <source>Password Info</source>
        <translation>Información de la contraseña</translation>
    </message>
    <message>
        <source>Passwords match</source>
        <translation>Las contraseñas coinciden</translation>
    </message>
    <message>
        <source>%d characters</source>
        <translation>%d caracteres</translation>
    </message>
    <message>
        <source>%d uppercase letters </source>
        <translation>%d letras mayúsculas </translation>
    </message>
    <message>
        <source>%d lowercase letters</source>
        <translation>%d letras minúsculas</translation>
    </message>
    <message>
        <source>%d numerals</source>
        <translation>%d números</translation>
    </message>
    <message>
        <source>%d special characters</source>
        <translation>%d caracteres especiales</translation>
    </message>
    <message>
        <source>Welcome to the Tovarel Bastyn HDD Manager!</source>
        <translation>¡Bienvenido a Tovarel Bastyn HDD Manager!</translation>
    </message>
    <message>
        <source>To configure your device, please follow the menus and directions. You will be required to set a password.</source>
        <translation>Para configurar su dispositivo, siga los menús y las instrucciones. Deberá establecer una contraseña.</translation>
    </message>
    <message>
        <source>Please press the &lt;Next&gt; button to continue.</source>
        <translation>Pulse el botón &lt;Siguiente&gt; para continuar.</translation>
    </message>
    <message>
        <source>If you have trouble configuring your device, please press the &lt;Reset&gt; button at the bottom left to reset your drive to factory default.</source>
        <translation>Si tiene problemas para configurar su dispositivo, pulse el botón &lt;Restablecer&gt; abajo a la izquierda para restablecer la unidad a los valores de fábrica.</translation>
    </message>
    <message>
        <source>The %1 field is too long or holds characters that cannot be stored on the device.</source>
        <translation>El campo %1 es demasiado largo o contiene caracteres que no se pueden guardar en el dispositivo.</translation>
    </message>
    <message>
        <source>Data was successfully saved</source>
        <translation>Los datos se guardaron correctamente</translation>
    </message>
    <message>
        <source>Error saving data</source>
        <translation>Error al guardar los datos</translation>
    </message>
    <message>
        <source>Tovarel Bastyn HDD Manager - Setup Wizard</source>
        <translation>Tovarel Bastyn HDD Manager - Asistente de configuración</translation>
    </message>
    <message>
        <source>Setup Wizard</source>
        <translation>Asistente de configuración</translation>
    </message>
    <message>
        <source>Initializing Wizard...</source>
        <translation>Inicializando el asistente...</translation>
    </message>
    <message>
        <source>Requesting TRMC information...</source>
        <translation>Solicitando información de TRMC...</translation>
    </message>
    <message>
        <source>Your device is not registered with TRMC. Do you want to continue?</source>
        <translation>Su dispositivo no está registrado en TRMC. ¿Desea continuar?</translation>
    </message>
    <message>
        <source>Your password information and all your data will be permanently erased!
Are you sure you want to reset the device?</source>
        <translation>¡La información de su contraseña y todos sus datos se borrarán de forma permanente!
¿Está seguro de que desea restablecer el dispositivo?</translation>
    </message>
    <message>
        <source>Failed to erase security info. Please restart and try again.</source>
        <translation>No se pudo borrar la información de seguridad. Reinicie e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>Data was successfully erased.</source>
        <translation>Los datos se borraron correctamente.</translation>
    </message>
    <message>
        <source>Your device is not configured yet, please contact your admin.</source>
        <translation>Su dispositivo aún no está configurado; póngase en contacto con su administrador.</translation>
    </message>
    <message>
        <source>Access is forbidden on current host. Application will close itself now.</source>
        <translation>El acceso está prohibido en este equipo. La aplicación se cerrará ahora.</translation>
    </message>
    <message>
        <source>Per your administrative settings, this drive requires an active Internet connection.
Please relaunch the application once a connection to the Internet is available.</source>
        <translation>Según su configuración administrativa, esta unidad requiere una conexión a Internet activa.
Vuelva a iniciar la aplicación cuando haya una conexión a Internet disponible.</translation>
    </message>
    <message>
        <source>We were unable to download important settings required to continue setup for this managed drive.
Please make sure you have a working internet connection and retry setup.</source>
        <translation>No se pudieron descargar ajustes importantes necesarios para continuar la configuración de esta unidad administrada.
Compruebe que su conexión a Internet funciona y vuelva a intentar la configuración.</translation>
    </message>
    <message>
        <source>You are not authorized to use this device. Please contact your administrator.
Tovarel Bastyn HDD Manager will now close.</source>
        <translation>No está autorizado para usar este dispositivo. Póngase en contacto con su administrador.
Tovarel Bastyn HDD Manager se cerrará ahora.</translation>
    </message>
    <message>
        <source>Your device is not yet configured. Are you sure you want to cancel the Setup Wizard?</source>
        <translation>Su dispositivo aún no está configurado. ¿Está seguro de que desea cancelar el asistente de configuración?</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Restablecer</translation>
    </message>
    <message>
        <source>Prev</source>
        <translation>Anterior</translation>
    </message>
    <message>
        <source>The Device Name is a required field.</source>
        <translation>El nombre del dispositivo es un campo obligatorio.</translation>
    </message>
    <message>
        <source>The Phone number is a required field.</source>
        <translation>El número de teléfono es un campo obligatorio.</translation>
    </message>
    <message>
        <source>The Email is a required field.</source>
        <translation>El correo electrónico es un campo obligatorio.</translation>
    </message>
    <message>
        <source>The Email field is not a valid e-mail address.</source>
        <translation>El campo de correo electrónico no contiene una dirección válida.</translation>
    </message>
    <message>
        <source>Contact Info</source>
        <translation>Contacto</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Contraseña</translation>
    </message>
    <message>
        <source>Device Name:</source>
        <translation>Nombre del dispositivo:</translation>
    </message>
    <message>
        <source>Employee ID:</source>
        <translation>ID de empleado:</translation>
    </message>
    <message>
        <source>Phone Number:</source>
        <translation>Número de teléfono:</translation>
    </message>
    <message>
        <source>E-mail address:</source>
        <translation>Dirección de correo electrónico:</translation>
    </message>
    <message>
        <source>Department:</source>
        <translation>Departamento:</translation>
    </message>
    <message>
        <source>Comments:</source>
        <translation>Comentarios:</translation>
    </message>
    <message>
        <source>Change Password</source>
        <translation>Cambiar contraseña</translation>
    </message>
    <message>
        <source>Old Password:</source>
        <translation>Contraseña anterior:</translation>
    </message>
    <message>
        <source>New Password:</source>
        <translation>Nueva contraseña:</translation>
    </message>
    <message>
        <source>Confirm New Password:</source>
        <translation>Confirmar nueva contraseña:</translation>
    </message>
    <message>
        <source>Note: The password change process may interrupt active file transfers. Please allow any ongoing file transfers to complete
before changing your password. Do you want to continue with the password change?</source>
        <translation>Nota: El cambio de contraseña puede interrumpir las transferencias de archivos activas. Deje que terminen las transferencias en curso
antes de cambiar la contraseña. ¿Desea continuar con el cambio de contraseña?</translation>
    </message>
    <message>
        <source>Your old password is incorrect.
Passwords are case sensitive, please make sure Caps Lock is off and try again.</source>
        <translation>La contraseña anterior es incorrecta.
Las contraseñas distinguen entre mayúsculas y minúsculas; asegúrese de que Bloq Mayús esté desactivado e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>This password has already been used. Please try another password.</source>
        <translation>Esta contraseña ya se ha utilizado. Pruebe con otra contraseña.</translation>
    </message>
    <message>
        <source>Password successfully changed.</source>
        <translation>La contraseña se cambió correctamente.</translation>
    </message>
    <message>
        <source>&amp;Password Settings</source>
        <translation>&amp;Contraseña</translation>
    </message>
    <message>
        <source>TRMC Cloud is not initialized yet.</source>
        <translation>TRMC Cloud aún no se ha inicializado.</translation>
    </message>
    <message>
        <source>TRMC encountered an error and has stopped.</source>
        <translation>TRMC encontró un error y se detuvo.</translation>
    </message>
    <message>
        <source>TRMC Cloud is currently disabled.</source>
        <translation>TRMC Cloud está desactivado actualmente.</translation>
    </message>
    <message>
        <source>TRMC Cloud is waiting for server confirmation on registration.</source>
        <translation>TRMC Cloud está esperando la confirmación del registro por parte del servidor.</translation>
    </message>
    <message>
        <source>TRMC is up and running.</source>
        <translation>TRMC está en funcionamiento.</translation>
    </message>
    <message>
        <source>TRMC is idle.</source>
        <translation>TRMC está inactivo.</translation>
    </message>
    <message>
        <source>Enter TRMC Cloud Account ID:</source>
        <translation>Introduzca el ID de cuenta de TRMC Cloud:</translation>
    </message>
    <message>
        <source>Do you want to apply these changes to TRMC?</source>
        <translation>¿Desea aplicar estos cambios a TRMC?</translation>
    </message>
    <message>
        <source>&amp;TRMC Cloud Settings</source>
        <translation>Configuración de &amp;TRMC Cloud</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>Teclado</translation>
    </message>
    <message>
        <source>Tovarel Bastyn hardware-encrypted storage</source>
        <translation>Tovarel Bastyn – almacenamiento cifrado por hardware</translation>
    </message>
</context>
<context>
    <name>NewProgressDlg</name>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Cancelar</translation>
    </message>
</context>
<context>
    <name>CustomMessageBox</name>
    <message>
        <source>Dialog</source>
        <translation>Diálogo</translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>About Tovarel Bastyn HDD Manager</source>
        <translation>Acerca de Tovarel Bastyn HDD Manager</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>About Dialog</source>
        <translation>Cuadro de diálogo Acerca de</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Acerca de</translation>
    </message>
    <message>
        <source>Version %1.%2.%3.%4</source>
        <translation>Versión %1.%2.%3.%4</translation>
    </message>
</context>
<context>
    <name>ProxyLoginDlgClass</name>
    <message>
        <source>Configure connection settings</source>
        <translation>Configurar los ajustes de conexión</translation>
    </message>
    <message>
        <source>Set up your connection preferences.</source>
        <translation>Configure sus preferencias de conexión.</translation>
    </message>
    <message>
        <source>Proxy server needs authentication. Please provide your credentials :</source>
        <translation>El servidor proxy requiere autenticación. Indique sus credenciales:</translation>
    </message>
    <message>
        <source>Address:</source>
        <translation>Dirección:</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>Tipo:</translation>
    </message>
    <message>
        <source>HTTP</source>
        <translation>HTTP</translation>
    </message>
    <message>
        <source>SOCKS4</source>
        <translation>SOCKS4</translation>
    </message>
    <message>
        <source>SOCKS5</source>
        <translation>SOCKS5</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>Nombre de usuario:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Contraseña:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>LoginDlg</name>
    <message>
        <source>Login Window</source>
        <translation>Ventana de inicio de sesión</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Contraseña:</translation>
    </message>
    <message>
        <source>&amp;Login</source>
        <translation>&amp;Iniciar sesión</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Cancelar</translation>
    </message>
    <message>
        <source>Show customer info</source>
        <translation>Mostrar información del cliente</translation>
    </message>
    <message>
        <source>Security Questions</source>
        <translation>Preguntas de seguridad</translation>
    </message>
    <message>
        <source>Auto Run : </source>
        <translation>Ejecución automática : </translation>
    </message>
    <message>
        <source>SN:</source>
        <translation>SN:</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;If you close the application before the countdown completes, the timeout period will reset and you are required to wait the entire countdown period again.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;Si cierra la aplicación antes de que termine la cuenta atrás, el tiempo de espera se reiniciará y deberá esperar de nuevo todo el periodo.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Forgot your password? The device can be reset. NOTE: All data from the device will be lost.</source>
        <translation>¿Olvidó su contraseña? El dispositivo se puede restablecer. NOTA: se perderán todos los datos del dispositivo.</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Restablecer</translation>
    </message>
</context>
<context>
    <name>MTEXT</name>
    <message>
        <source>Login Dialog</source>
        <translation>Cuadro de inicio de sesión</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Iniciar sesión</translation>
    </message>
    <message>
        <source>&amp;Login</source>
        <translation>&amp;Iniciar sesión</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Cancelar</translation>
    </message>
    <message>
        <source>Auto Run : %s </source>
        <translation>Ejecución automática : %s </translation>
    </message>
    <message>
        <source>Forgot your password? The device can be reset. NOTE: All data from the device will be lost.</source>
        <translation>¿Olvidó su contraseña? El dispositivo se puede restablecer. NOTA: se perderán todos los datos del dispositivo.</translation>
    </message>
    <message>
        <source>You have only one more attempt before all data on this device will be wiped.</source>
        <translation>Solo le queda un intento antes de que se borren todos los datos de este dispositivo.</translation>
    </message>
    <message>
        <source>Beware! You have almost exceeded the allotted number of password retries.
One more incorrect retry and your device will be disabled!</source>
        <translation>¡Cuidado! Casi ha superado el número permitido de intentos de contraseña.
Un intento incorrecto más y su dispositivo se desactivará.</translation>
    </message>
    <message>
        <source>You have almost exceeded the maximum amount of password attempts.</source>
        <translation>Casi ha superado el número máximo de intentos de contraseña.</translation>
    </message>
    <message>
        <source>Your password does not match. Please try again.</source>
        <translation>Su contraseña no coincide. Vuelva a intentarlo.</translation>
    </message>
    <message>
        <source>The allotted number of password retries has been exceeded!
Your password information, and data have all been deleted.</source>
        <translation>¡Se ha superado el número permitido de intentos de contraseña!
Se han eliminado su información de contraseña y todos sus datos.</translation>
    </message>
    <message>
        <source>The maximum amount of password attempts has been reached.
The device has been disabled.</source>
        <translation>Se ha alcanzado el número máximo de intentos de contraseña.
El dispositivo se ha desactivado.</translation>
    </message>
    <message>
        <source>If you close the application before the countdown completes, the timeout period will reset and you are required to wait for %d seconds.</source>
        <translation>Si cierra la aplicación antes de que termine la cuenta atrás, el tiempo de espera se reiniciará y deberá esperar de nuevo %d segundos.</translation>
    </message>
    <message>
        <source>If you close the application before the countdown completes, the timeout period will reset and you are required to wait for %d minutes.</source>
        <translation>Si cierra la aplicación antes de que termine la cuenta atrás, el tiempo de espera se reiniciará y deberá esperar de nuevo %d minutos.</translation>
    </message>
    <message>
        <source>The maximum amount of offline login attempts has been reached.
The device has been disabled.</source>
        <translation>Se ha alcanzado el número máximo de inicios de sesión sin conexión.
El dispositivo se ha desactivado.</translation>
    </message>
    <message>
        <source>We could not format your Tovarel drive for first time use. Please format manually if needed.</source>
        <translation>No se pudo formatear la unidad Tovarel para su primer uso. Formatéela manualmente si es necesario.</translation>
    </message>
    <message>
        <source>The process set for auto run failed to start. File not found.</source>
        <translation>No se pudo iniciar el programa configurado para la ejecución automática. Archivo no encontrado.</translation>
    </message>
    <message>
        <source>At this time you are required to change your password. Please follow the on screen instructions.</source>
        <translation>Ahora debe cambiar su contraseña. Siga las instrucciones que aparecen en pantalla.</translation>
    </message>
    <message>
        <source>Your password was not updated. Tovarel Bastyn HDD Manager will now close.</source>
        <translation>Su contraseña no se ha actualizado. Tovarel Bastyn HDD Manager se cerrará ahora.</translation>
    </message>
    <message>
        <source>Your password needs to be updated to meet the requirements configured on your Tovarel drive.
Please click Ok to change your password on the next screen or click Later if you wish to change
the password later (You will be logged out from your Tovarel drive).</source>
        <translation>Su contraseña debe actualizarse para cumplir los requisitos configurados en su unidad Tovarel.
Haga clic en Aceptar para cambiar la contraseña en la siguiente pantalla o en Más tarde si desea cambiar
la contraseña más tarde (se cerrará la sesión en su unidad Tovarel).</translation>
    </message>
</context>
<context>
    <name>KeyboardDlg</name>
    <message>
        <source>Del</source>
        <translation>Supr</translation>
    </message>
    <message>
        <source>Caps Lock</source>
        <translation>Bloq Mayús</translation>
    </message>
    <message>
        <source>Shift</source>
        <translation>Mayús</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Espacio</translation>
    </message>
    <message>
        <source>Shuffle</source>
        <translation>Mezclar</translation>
    </message>
</context>
<context>
    <name>MTEXT</name>
    <message>
        <source>Attention!</source>
        <translation>¡Atención!</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Éxito</translation>
    </message>
    <message>
        <source>Not enough permissions to extract application data on temporary folder!</source>
        <translation>¡No hay permisos suficientes para extraer los datos de la aplicación en la carpeta temporal!</translation>
    </message>
    <message>
        <source>Please close all Tovarel Bastyn HDD or Tovarel Updater applications before running the Tovarel Updater</source>
        <translation>Cierre todas las aplicaciones Tovarel Bastyn HDD y Tovarel Updater antes de ejecutar Tovarel Updater</translation>
    </message>
    <message>
        <source>The Tovarel Bastyn HDD Manager is still running.
Please close it and press &lt;Retry&gt;, or press &lt;Cancel&gt; to quit the updater.</source>
        <translation>Tovarel Bastyn HDD Manager sigue en ejecución.
Ciérrelo y pulse &lt;Reintentar&gt;, o pulse &lt;Cancelar&gt; para salir del actualizador.</translation>
    </message>
    <message>
        <source>Building devices list...</source>
        <translation>Creando la lista de dispositivos...</translation>
    </message>
    <message>
        <source>Finding CD mount point for device %d of %d</source>
        <translation>Buscando la unidad de CD del dispositivo %d de %d</translation>
    </message>
    <message>
        <source>The application on Bastyn device %s is compatible, but of a different kind.
Do you want to upgrade from %s to %s?</source>
        <translation>La aplicación del dispositivo Bastyn %s es compatible, pero de otro tipo.
¿Desea actualizar de %s a %s?</translation>
    </message>
    <message>
        <source>The application on the device %s is of a different kind. Will not upgrade from %s to %s.</source>
        <translation>La aplicación del dispositivo %s es de otro tipo. No se actualizará de %s a %s.</translation>
    </message>
    <message>
        <source>Can not determine the application type on Bastyn device %s .
Will not upgrade.</source>
        <translation>No se puede determinar el tipo de aplicación del dispositivo Bastyn %s .
No se actualizará.</translation>
    </message>
    <message>
        <source>The application on Bastyn device %s, is up to date.
Do you still want to update it anyway?</source>
        <translation>La aplicación del dispositivo Bastyn %s está actualizada.
¿Desea actualizarla de todos modos?</translation>
    </message>
    <message>
        <source>The application on Bastyn device %s, has version %s, newer than the update version.
Upgrade will not be performed for this device.</source>
        <translation>La aplicación del dispositivo Bastyn %s tiene la versión %s, más reciente que la de la actualización.
No se actualizará este dispositivo.</translation>
    </message>
    <message>
        <source>You are attempting to update to a version which has not been evaluated by Common Criteria.  Do you wish to continue?</source>
        <translation>Está intentando actualizar a una versión que no ha sido evaluada según Common Criteria.  ¿Desea continuar?</translation>
    </message>
    <message>
        <source>Updating applications ...</source>
        <translation>Actualizando aplicaciones ...</translation>
    </message>
    <message>
        <source>Updating application on the device %s</source>
        <translation>Actualizando la aplicación del dispositivo %s</translation>
    </message>
    <message>
        <source>Updating application on the device %s
This may take 15 minutes or more.</source>
        <translation>Actualizando la aplicación del dispositivo %s
Esto puede tardar 15 minutos o más.</translation>
    </message>
    <message>
        <source>Failed to update application on Bastyn device %s.
Error code returned: 0x%X</source>
        <translation>No se pudo actualizar la aplicación del dispositivo Bastyn %s.
Código de error devuelto: 0x%X</translation>
    </message>
    <message>
        <source>Some settings on Bastyn device %s were lost when the device was removed during an earlier save,
and were reset:
%s</source>
        <translation>Algunos ajustes del dispositivo Bastyn %s se perdieron al retirar el dispositivo durante un guardado anterior,
y se restablecieron:
%s</translation>
    </message>
    <message>
        <source>Successfully updated application on Bastyn device(s) %s to version %s.
You need to replug the device(s) for the changes to take effect.</source>
        <translation>La aplicación de los dispositivos Bastyn %s se actualizó correctamente a la versión %s.
Vuelva a conectar los dispositivos para que los cambios surtan efecto.</translation>
    </message>
    <message>
        <source>TBMH Update Tool</source>
        <translation>Herramienta de actualización TBMH</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Inicio</translation>
    </message>
    <message>
        <source>Review</source>
        <translation>Revisión</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Finalizar</translation>
    </message>
    <message>
        <source>&amp;Next</source>
        <translation>&amp;Siguiente</translation>
    </message>
    <message>
        <source>Welcome to the TBMH Updater Tool!


Although it is unlikely updating your device will affect your data, we recommend you backup your data now as a precaution, then continue with the update.

Plug in the device(s) you want to update. Please push &lt;Next&gt; to continue or &lt;Cancel&gt; to exit.</source>
        <translation>¡Bienvenido a la herramienta de actualización TBMH!


Aunque es poco probable que la actualización del dispositivo afecte a sus datos, le recomendamos que haga ahora una copia de seguridad por precaución y que después continúe con la actualización.

Conecte los dispositivos que desea actualizar. Pulse &lt;Siguiente&gt; para continuar o &lt;Cancelar&gt; para salir.</translation>
    </message>
    <message>
        <source>***Repair mode is on***
</source>
        <translation>***El modo de reparación está activado***
</translation>
    </message>
    <message>
        <source>Getting a list of connected devices ...</source>
        <translation>Obteniendo la lista de dispositivos conectados ...</translation>
    </message>
    <message>
        <source>The following Tovarel Bastyn HDD devices are connected to your computer:

%s

Please push &lt;Next&gt; to update the application on these devices to version %s or &lt;Cancel&gt; to exit.</source>
        <translation>Los siguientes dispositivos Tovarel Bastyn HDD están conectados al equipo:

%s

Pulse &lt;Siguiente&gt; para actualizar la aplicación de estos dispositivos a la versión %s o &lt;Cancelar&gt; para salir.</translation>
    </message>
    <message>
        <source>No known-updateable devices are connected to the computer


You can plug-in some devices, click &lt;Back&gt; and try again or click &lt;Cancel&gt;</source>
        <translation>No hay ningún dispositivo actualizable conectado al equipo


Puede conectar dispositivos, pulsar &lt;Atrás&gt; y volver a intentarlo, o pulsar &lt;Cancelar&gt;</translation>
    </message>
    <message>
        <source>Checking installed versions ...</source>
        <translation>Comprobando las versiones instaladas ...</translation>
    </message>
    <message>
        <source>No application was updated.


</source>
        <translation>No se actualizó ninguna aplicación.


</translation>
    </message>
    <message>
        <source>One application was updated.
Please safely remove the device before using it again.

</source>
        <translation>Se actualizó una aplicación.
Quite el dispositivo de forma segura antes de volver a usarlo.

</translation>
    </message>
    <message>
        <source>%d applications were updated.
Please safely remove the devices before using them again.

</source>
        <translation>Se actualizaron %d aplicaciones.
Quite los dispositivos de forma segura antes de volver a usarlos.

</translation>
    </message>
    <message>
        <source>To complete, please press the &lt;Finish&gt; button below.


Thank You,
-Team Tovarel</source>
        <translation>Para terminar, pulse el botón &lt;Finalizar&gt; de abajo.


Gracias,
-El equipo de Tovarel</translation>
    </message>
</context>
<context>
    <name>UpdaterWizardDlg</name>
    <message>
        <source>Tovarel Bastyn HDD Manager - Updater Wizard</source>
        <translation>Tovarel Bastyn HDD Manager - Asistente de actualización</translation>
    </message>
    <message>
        <source>TBMH Update Tool</source>
        <translation>Herramienta de actualización TBMH</translation>
    </message>
    <message>
        <source>Prev</source>
        <translation>Anterior</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Siguiente</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>UpdaterPageStart</name>
    <message>
        <source>Welcome</source>
        <translation>Bienvenido</translation>
    </message>
</context>
<context>
    <name>UpdatePageConfirm</name>
    <message>
        <source>Please wait ...</source>
        <translation>Espere, por favor ...</translation>
    </message>
</context>
<context>
    <name>UpdaterPageEnd</name>
    <message>
        <source>Your application was updated successfully!


To complete, please press the &lt;Finish&gt; button below.


Thank You,
-Team Tovarel</source>
        <translation>¡La aplicación se actualizó correctamente!


Para terminar, pulse el botón &lt;Finalizar&gt; de abajo.


Gracias,
-El equipo de Tovarel</translation>
    </message>
</context>
<context>
    <name>ProxyOptionsDialog</name>
    <message>
        <source>Proxy Options</source>
        <translation>Opciones de proxy</translation>
    </message>
    <message>
        <source>We were unable to download important settings required to continue setting up your managed drive. Please choose from an option below</source>
        <translation>No se pudieron descargar ajustes importantes necesarios para continuar con la configuración de su unidad administrada. Elija una de las opciones siguientes</translation>
    </message>
    <message>
        <source>Retry with Proxy</source>
        <translation>Reintentar con proxy</translation>
    </message>
    <message>
        <source>Retry Without proxy</source>
        <translation>Reintentar sin proxy</translation>
    </message>
    <message>
        <source>Close Setup</source>
        <translation>Cerrar la configuración</translation>
    </message>
    <message>
        <source>Connection failed.</source>
        <translation>Error de conexión.</translation>
    </message>
</context>
<context>
    <name>SetupPageUserInfo</name>
    <message>
        <source>Set User Info</source>
        <translation>Establecer información del usuario</translation>
    </message>
    <message>
        <source>Device Name:</source>
        <translation>Nombre del dispositivo:</translation>
    </message>
    <message>
        <source>Employee ID:</source>
        <translation>ID de empleado:</translation>
    </message>
    <message>
        <source>Phone Number:</source>
        <translation>Número de teléfono:</translation>
    </message>
    <message>
        <source>E-mail address:</source>
        <translation>Dirección de correo electrónico:</translation>
    </message>
    <message>
        <source>Department:</source>
        <translation>Departamento:</translation>
    </message>
    <message>
        <source>Comments:</source>
        <translation>Comentarios:</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Aplicar</translation>
    </message>
</context>
<context>
    <name>ConfigurationPageUserInfo</name>
    <message>
        <source>Set Contact Information</source>
        <translation>Establecer información de contacto</translation>
    </message>
    <message>
        <source>Device Name:</source>
        <translation>Nombre del dispositivo:</translation>
    </message>
    <message>
        <source>Employee ID:</source>
        <translation>ID de empleado:</translation>
    </message>
    <message>
        <source>Phone Number:</source>
        <translation>Número de teléfono:</translation>
    </message>
    <message>
        <source>E-mail address:</source>
        <translation>Dirección de correo electrónico:</translation>
    </message>
    <message>
        <source>Department:</source>
        <translation>Departamento:</translation>
    </message>
    <message>
        <source>Comments:</source>
        <translation>Comentarios:</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Aplicar</translation>
    </message>
</context>
<context>
    <name>ConfigurationDlg</name>
    <message>
        <source>Configuration</source>
        <translation>Configuración</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>UserInfoDlg</name>
    <message>
        <source>Customer information</source>
        <translation>Información del cliente</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Nombre:</translation>
    </message>
    <message>
        <source>Phone Number:</source>
        <translation>Número de teléfono:</translation>
    </message>
    <message>
        <source>E-Mail:</source>
        <translation>Correo electrónico:</translation>
    </message>
    <message>
        <source>Department:</source>
        <translation>Departamento:</translation>
    </message>
    <message>
        <source>Comments:</source>
        <translation>Comentarios:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>MTEXT</name>
    <message>
        <source>Could not contact server! Antivirus database will not be updated.</source>
        <translation>No se pudo contactar con el servidor. La base de datos del antivirus no se actualizará.</translation>
    </message>
    <message>
        <source>Antivirus scanner initialized successfully!</source>
        <translation>El escáner antivirus se ha iniciado correctamente.</translation>
    </message>
    <message>
        <source>Antivirus is currently being updated and the antivirus engine has not yet been initialized.
The scan engine will start once the antivirus definitions have been downloaded.</source>
        <translation>El antivirus se está actualizando y el motor antivirus aún no se ha iniciado.
El motor de análisis se iniciará cuando se hayan descargado las definiciones.</translation>
    </message>
    <message>
        <source>ThreatScanner_Initialize: SCAN_ERROR_LOADING_ENGINE</source>
        <translation>ThreatScanner_Initialize: SCAN_ERROR_LOADING_ENGINE</translation>
    </message>
    <message>
        <source>ThreatScanner_Initialize: SCAN_ERROR_FILE_OPEN</source>
        <translation>ThreatScanner_Initialize: SCAN_ERROR_FILE_OPEN</translation>
    </message>
    <message>
        <source>A detection or disinfection plugin encountered a system error
(cannot allocate memory or disk space for temporary files)</source>
        <translation>Un complemento de detección o desinfección encontró un error del sistema
(no se puede reservar memoria o espacio en disco para archivos temporales)</translation>
    </message>
    <message>
        <source>Antivirus is already up to date.</source>
        <translation>El antivirus ya está actualizado.</translation>
    </message>
    <message>
        <source>Antivirus is now up to date.</source>
        <translation>El antivirus está ahora actualizado.</translation>
    </message>
    <message>
        <source>Antivirus is checking for updates...
(Meanwhile is still active.)</source>
        <translation>El antivirus está buscando actualizaciones...
(Mientras tanto sigue activo.)</translation>
    </message>
    <message>
        <source>Antivirus database is downloading.
Antivirus will start once the download is finished.</source>
        <translation>Se está descargando la base de datos del antivirus.
El antivirus se iniciará cuando termine la descarga.</translation>
    </message>
    <message>
        <source>Antivirus reported an unknown error.</source>
        <translation>El antivirus informó de un error desconocido.</translation>
    </message>
    <message>
        <source>Failed with error code: 0x%X</source>
        <translation>Error con el código: 0x%X</translation>
    </message>
    <message>
        <source>Your device is full.
Antivirus update could not be performed.
Please free up some space on your device to benefit from the Antivirus features.</source>
        <translation>Su dispositivo está lleno.
No se pudo actualizar el antivirus.
Libere espacio en el dispositivo para aprovechar las funciones del antivirus.</translation>
    </message>
    <message>
        <source>The write protect switch is currently enabled. In order to download the latest antivirus definitions, please change it to the unlock position.</source>
        <translation>El interruptor de protección contra escritura está activado. Para descargar las últimas definiciones del antivirus, póngalo en la posición de desbloqueo.</translation>
    </message>
    <message>
        <source>The scanner instance cannot be shut down since it is
running active scan or database record enumeration.</source>
        <translation>La instancia del escáner no se puede cerrar porque está
realizando un análisis o una enumeración de la base de datos.</translation>
    </message>
    <message>
        <source>DestroyInstance error: SCAN_ERROR_SHAREDMEM_MAPPING</source>
        <translation>DestroyInstance error: SCAN_ERROR_SHAREDMEM_MAPPING</translation>
    </message>
    <message>
        <source>Scan failed on this file!</source>
        <translation>¡Falló el análisis de este archivo!</translation>
    </message>
    <message>
        <source>Disinfection failed on this file!</source>
        <translation>¡Falló la desinfección de este archivo!</translation>
    </message>
    <message>
        <source>Couldn't access the given path!</source>
        <translation>¡No se pudo acceder a la ruta indicada!</translation>
    </message>
    <message>
        <source>The antivirus is busy!
Please wait until the current scan is done and try again!</source>
        <translation>¡El antivirus está ocupado!
Espere a que termine el análisis actual e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>Info: The scanning was stopped</source>
        <translation>Info: se detuvo el análisis</translation>
    </message>
    <message>
        <source>Info: Av internal error. Please report</source>
        <translation>Info: error interno del antivirus. Por favor, infórmelo</translation>
    </message>
    <message>
        <source>Info: Maximum number of scanned files reached</source>
        <translation>Info: se alcanzó el número máximo de archivos analizados</translation>
    </message>
    <message>
        <source>Info: Maximum number of levels inside archive reached</source>
        <translation>Info: se alcanzó el número máximo de niveles dentro del archivo comprimido</translation>
    </message>
    <message>
        <source>Info: Av reached maximum reserved scan bytes</source>
        <translation>Info: el antivirus alcanzó el máximo de bytes reservados para el análisis</translation>
    </message>
    <message>
        <source>Real time scanner missed some disk changes.
It is recommended that you restart the application and make a manual
Antivirus Scan of your security partition.</source>
        <translation>El análisis en tiempo real no detectó algunos cambios del disco.
Se recomienda reiniciar la aplicación y hacer un análisis
antivirus manual de la partición segura.</translation>
    </message>
    <message>
        <source>Antivirus will be disabled. (Cannot bring virus definitions while application works offline.)</source>
        <translation>El antivirus se desactivará. (No se pueden obtener definiciones mientras la aplicación trabaja sin conexión.)</translation>
    </message>
    <message>
        <source>Antivirus will be disabled. (Cannot bring virus definitions while updates are disabled.)</source>
        <translation>El antivirus se desactivará. (No se pueden obtener definiciones con las actualizaciones desactivadas.)</translation>
    </message>
    <message>
        <source>Antivirus default action failed for object:
%s
Threat: %s</source>
        <translation>Falló la acción predeterminada del antivirus para el objeto:
%s
Amenaza: %s</translation>
    </message>
    <message>
        <source>Failed to abort scanning at object:
%s
Threat: %s</source>
        <translation>No se pudo interrumpir el análisis en el objeto:
%s
Amenaza: %s</translation>
    </message>
    <message>
        <source>Disinfection or deletion failed on path:
%s
Threat: %s</source>
        <translation>Falló la desinfección o eliminación en la ruta:
%s
Amenaza: %s</translation>
    </message>
    <message>
        <source>Failed to rename
%s
Threat: %s</source>
        <translation>No se pudo cambiar el nombre
%s
Amenaza: %s</translation>
    </message>
    <message>
        <source>Failed to delete
%s
Threat: %s</source>
        <translation>No se pudo eliminar
%s
Amenaza: %s</translation>
    </message>
    <message>
        <source>Failed to copy to quarantine
%s
Threat: %s</source>
        <translation>No se pudo copiar a cuarentena
%s
Amenaza: %s</translation>
    </message>
    <message>
        <source>Failed to move to quarantine
%s
Threat: %s</source>
        <translation>No se pudo mover a cuarentena
%s
Amenaza: %s</translation>
    </message>
    <message>
        <source>Failed to copy and archive to quarantine
%s
Threat: %s</source>
        <translation>No se pudo copiar y archivar en cuarentena
%s
Amenaza: %s</translation>
    </message>
    <message>
        <source>Failed to move and archive to quarantine
%s
Threat: %s</source>
        <translation>No se pudo mover y archivar en cuarentena
%s
Amenaza: %s</translation>
    </message>
    <message>
        <source>Disinfection failed on path:
%s
Threat: %s</source>
        <translation>Falló la desinfección en la ruta:
%s
Amenaza: %s</translation>
    </message>
    <message>
        <source>File was disinfected:
%s
Threat: %s</source>
        <translation>El archivo se ha desinfectado:
%s
Amenaza: %s</translation>
    </message>
    <message>
        <source>Infected file was deleted:
%s
Threat: %s</source>
        <translation>Se ha eliminado el archivo infectado:
%s
Amenaza: %s</translation>
    </message>
    <message>
        <source>Infected file was moved:
%s
Threat: %s</source>
        <translation>Se ha movido el archivo infectado:
%s
Amenaza: %s</translation>
    </message>
    <message>
        <source>Move failed for infected file:
%s
Threat: %s</source>
        <translation>No se pudo mover el archivo infectado:
%s
Amenaza: %s</translation>
    </message>
    <message>
        <source>Could not update archive. This file remains infected inside archive:
%s
Threat: %s</source>
        <translation>No se pudo actualizar el archivo comprimido. Este archivo sigue infectado dentro:
%s
Amenaza: %s</translation>
    </message>
    <message>
        <source>Could not scan file because is password protected %s
Threat: %s</source>
        <translation>No se pudo analizar el archivo porque está protegido con contraseña %s
Amenaza: %s</translation>
    </message>
    <message>
        <source>Viral status of file is unknown
%s
Threat: %s</source>
        <translation>Se desconoce el estado vírico del archivo
%s
Amenaza: %s</translation>
    </message>
    <message>
        <source>Antivirus action failed for object:
%s
Threat: %s</source>
        <translation>Falló la acción del antivirus para el objeto:
%s
Amenaza: %s</translation>
    </message>
</context>
<context>
    <name>AntivirusScanInfoDlg</name>
    <message>
        <source>Scan Log</source>
        <translation>Registro de análisis</translation>
    </message>
    <message>
        <source>Path:</source>
        <translation>Ruta:</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Archivo</translation>
    </message>
    <message>
        <source>Threat</source>
        <translation>Amenaza</translation>
    </message>
    <message>
        <source>Initial state</source>
        <translation>Estado inicial</translation>
    </message>
    <message>
        <source>Final state</source>
        <translation>Estado final</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>no action</source>
        <translation>ninguna acción</translation>
    </message>
</context>
<context>
    <name>AntivirusDlg</name>
    <message>
        <source>Antivirus Dialog</source>
        <translation>Antivirus</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>&amp;Scan Device</source>
        <translation>&amp;Analizar dispositivo</translation>
    </message>
    <message>
        <source>&amp;Scan Path</source>
        <translation>Analizar &amp;ruta</translation>
    </message>
    <message>
        <source>&amp;Scan File</source>
        <translation>Analizar a&amp;rchivo</translation>
    </message>
</context>
<context>
    <name>AntivirusTab</name>
    <message>
        <source>Antivirus Tab</source>
        <translation>Antivirus</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Ruta</translation>
    </message>
    <message>
        <source>Device: </source>
        <translation>Dispositivo: </translation>
    </message>
    <message>
        <source>Path: </source>
        <translation>Ruta: </translation>
    </message>
    <message>
        <source>File: </source>
        <translation>Archivo: </translation>
    </message>
    <message>
        <source>Start Scan</source>
        <translation>Iniciar análisis</translation>
    </message>
    <message>
        <source>Resume Scan</source>
        <translation>Reanudar análisis</translation>
    </message>
    <message>
        <source>Pause Scan</source>
        <translation>Pausar análisis</translation>
    </message>
    <message>
        <source>Stop Scan</source>
        <translation>Detener análisis</translation>
    </message>
    <message>
        <source>Action For Infected Files</source>
        <translation>Acción para archivos infectados</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source>Disinfect</source>
        <translation>Desinfectar</translation>
    </message>
    <message>
        <source>Note: Cleaning the infection may take a few minutes on some systems. If clean fails, infected file(s) will be deleted</source>
        <translation>Nota: la desinfección puede tardar unos minutos en algunos sistemas. Si falla, los archivos infectados se eliminarán</translation>
    </message>
    <message>
        <source>Scan Results</source>
        <translation>Resultados del análisis</translation>
    </message>
    <message>
        <source>Scanned files:</source>
        <translation>Archivos analizados:</translation>
    </message>
    <message>
        <source>Viruses found:</source>
        <translation>Virus encontrados:</translation>
    </message>
    <message>
        <source>Clean files:</source>
        <translation>Archivos limpios:</translation>
    </message>
    <message>
        <source>Spyware found:</source>
        <translation>Spyware encontrado:</translation>
    </message>
    <message>
        <source>Infected files:</source>
        <translation>Archivos infectados:</translation>
    </message>
    <message>
        <source>Adwares found:</source>
        <translation>Adware encontrado:</translation>
    </message>
    <message>
        <source>Files with unknown
 scan status:</source>
        <translation>Archivos con estado
 de análisis desconocido:</translation>
    </message>
    <message>
        <source>Unknown threats
 found:</source>
        <translation>Amenazas desconocidas
 encontradas:</translation>
    </message>
    <message>
        <source>View Scan Log</source>
        <translation>Ver registro de análisis</translation>
    </message>
    <message>
        <source>Pick a Directory:</source>
        <translation>Elija una carpeta:</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>Abrir archivo</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Todos los archivos (*)</translation>
    </message>
    <message>
        <source>Attention!</source>
        <translation>¡Atención!</translation>
    </message>
    <message>
        <source>The current scan was successfully paused!</source>
        <translation>¡El análisis actual se ha pausado!</translation>
    </message>
    <message>
        <source>The current scan was successfully resumed!</source>
        <translation>¡El análisis actual se ha reanudado!</translation>
    </message>
    <message>
        <source>Scan completed.</source>
        <translation>Análisis completado.</translation>
    </message>
    <message>
        <source>The current scan was successfully stopped!</source>
        <translation>¡El análisis actual se ha detenido!</translation>
    </message>
</context>
<context>
    <name>MTEXT</name>
    <message>
        <source>Initializing parameters...</source>
        <translation>Inicializando parámetros...</translation>
    </message>
    <message>
        <source>Welcome to your Tovarel drive. If this is the first time you are using this drive, click the New Drive Setup button below.
This option will set a new password on the drive, and any existing data will be irrecoverable.
If this drive was setup previously and should have a password set on it,
please click the Login to Drive button to enter your password.</source>
        <translation>Bienvenido a su unidad Tovarel. Si es la primera vez que utiliza esta unidad, haga clic en el botón Configurar nueva unidad que aparece abajo.
Esta opción establecerá una nueva contraseña en la unidad y los datos existentes no se podrán recuperar.
Si esta unidad ya se configuró anteriormente y debería tener una contraseña,
haga clic en el botón Iniciar sesión en la unidad para introducir su contraseña.</translation>
    </message>
    <message>
        <source>The Setup Wizard did not complete. Your device is not yet configured.
Please try again by running the Tovarel Bastyn HDD Manager application or re-plugging your Tovarel device.</source>
        <translation>El asistente de configuración no se completó. Su dispositivo aún no está configurado.
Inténtelo de nuevo ejecutando la aplicación Tovarel Bastyn HDD Manager o volviendo a conectar su dispositivo Tovarel.</translation>
    </message>
    <message>
        <source>The drive was removed while its settings were being saved. These settings were reset to their defaults:
%1</source>
        <translation>La unidad se extrajo mientras se guardaba su configuración. Estos ajustes se restablecieron a sus valores predeterminados:
%1</translation>
    </message>
    <message>
        <source>Device Control is not running. Application will close now. Please contact your administrator to access this device without Device Control.</source>
        <translation>Device Control no se está ejecutando. La aplicación se cerrará ahora. Póngase en contacto con su administrador para acceder a este dispositivo sin Device Control.</translation>
    </message>
    <message>
        <source>Timeout reached.</source>
        <translation>Se alcanzó el tiempo de espera.</translation>
    </message>
    <message>
        <source>Retrying... Timeout in %1 seconds</source>
        <translation>Reintentando... Tiempo de espera en %1 segundos</translation>
    </message>
    <message>
        <source>Timeout in %1 seconds</source>
        <translation>Tiempo de espera en %1 segundos</translation>
    </message>
    <message>
        <source>Initializing USB...</source>
        <translation>Inicializando USB...</translation>
    </message>
    <message>
        <source>Searching for USB device...</source>
        <translation>Buscando el dispositivo USB...</translation>
    </message>
    <message>
        <source>USB initialization failed.</source>
        <translation>Error en la inicialización USB.</translation>
    </message>
    <message>
        <source>Enumerating USB devices...</source>
        <translation>Enumerando dispositivos USB...</translation>
    </message>
    <message>
        <source>Initializing the USB device can take
up to two minutes as a Windows restricted user...</source>
        <translation>La inicialización del dispositivo USB puede tardar
hasta dos minutos como usuario restringido de Windows...</translation>
    </message>
    <message>
        <source>Initializing USB Engine...</source>
        <translation>Inicializando el motor USB...</translation>
    </message>
    <message>
        <source>The USB device timed out. Please try again by restarting the application.</source>
        <translation>Se agotó el tiempo de espera del dispositivo USB. Vuelva a intentarlo reiniciando la aplicación.</translation>
    </message>
    <message>
        <source>Verify that the application was launched from
CD-Rom partition [%1]</source>
        <translation>Verificando que la aplicación se inició desde
la partición de CD-ROM [%1]</translation>
    </message>
    <message>
        <source>Succeeded.</source>
        <translation>Correcto.</translation>
    </message>
    <message>
        <source>This application can only run if is launched from the CD-ROM partition of the USB device.</source>
        <translation>Esta aplicación solo puede ejecutarse si se inicia desde la partición de CD-ROM del dispositivo USB.</translation>
    </message>
    <message>
        <source>The drive type cannot be determined.</source>
        <translation>No se puede determinar el tipo de unidad.</translation>
    </message>
    <message>
        <source>The root path is invalid.</source>
        <translation>La ruta raíz no es válida.</translation>
    </message>
    <message>
        <source>Unrecognized drive type.</source>
        <translation>Tipo de unidad no reconocido.</translation>
    </message>
    <message>
        <source>The application failed to determine if letter %1 belongs to a CD-ROM drive.
Please make sure that this drive letter is still available, and then restart the application.</source>
        <translation>La aplicación no pudo determinar si la letra %1 corresponde a una unidad de CD-ROM.
Asegúrese de que esta letra de unidad siga disponible y, a continuación, reinicie la aplicación.</translation>
    </message>
    <message>
        <source>USB enumeration succeeded.</source>
        <translation>Enumeración USB correcta.</translation>
    </message>
    <message>
        <source>Device is not ready yet</source>
        <translation>El dispositivo aún no está listo</translation>
    </message>
    <message>
        <source>Device was not found in enumeration.</source>
        <translation>No se encontró el dispositivo en la enumeración.</translation>
    </message>
    <message>
        <source>USB enumeration unfinished.</source>
        <translation>Enumeración USB sin terminar.</translation>
    </message>
    <message>
        <source>Refreshing USB device list...</source>
        <translation>Actualizando la lista de dispositivos USB...</translation>
    </message>
    <message>
        <source>Waiting for Windows hardware changes...</source>
        <translation>Esperando cambios de hardware de Windows...</translation>
    </message>
    <message>
        <source>Please close the application before unplugging by using the Unmount Tovarel Bastyn HDD option in the system tray.
Otherwise you risk data loss or corruption.</source>
        <translation>Cierre la aplicación antes de desconectar la unidad mediante la opción Desmontar Tovarel Bastyn HDD de la bandeja del sistema.
De lo contrario, corre el riesgo de perder o dañar datos.</translation>
    </message>
    <message>
        <source>Saving language settings ...</source>
        <translation>Guardando la configuración de idioma ...</translation>
    </message>
    <message>
        <source>Contacting the live update server...</source>
        <translation>Conectando con el servidor de actualizaciones en línea...</translation>
    </message>
    <message>
        <source>Could not contact the live update server</source>
        <translation>No se pudo contactar con el servidor de actualizaciones en línea</translation>
    </message>
    <message>
        <source>You have the latest version available.</source>
        <translation>Ya tiene la versión más reciente disponible.</translation>
    </message>
    <message>
        <source>There is a new version of the application available for download: %1.
Do you want to upgrade to this version?</source>
        <translation>Hay una nueva versión de la aplicación disponible para descargar: %1.
¿Desea actualizar a esta versión?</translation>
    </message>
    <message>
        <source>Downloading the update...</source>
        <translation>Descargando la actualización...</translation>
    </message>
    <message>
        <source>Failed to download the update.</source>
        <translation>No se pudo descargar la actualización.</translation>
    </message>
    <message>
        <source>The new version of the application was downloaded locally. The current application will close itself now, and the upgrade process will be launched.</source>
        <translation>La nueva versión de la aplicación se ha descargado localmente. La aplicación actual se cerrará ahora y se iniciará el proceso de actualización.</translation>
    </message>
    <message>
        <source>An error occurred when trying to launch the upgrade process</source>
        <translation>Se produjo un error al intentar iniciar el proceso de actualización</translation>
    </message>
    <message>
        <source>Data was successfully erased. Tovarel Bastyn HDD Manager will now close itself.</source>
        <translation>Los datos se borraron correctamente. Tovarel Bastyn HDD Manager se cerrará ahora.</translation>
    </message>
    <message>
        <source>&amp;Explore Security Drive (%1)</source>
        <translation>&amp;Explorar unidad segura (%1)</translation>
    </message>
    <message>
        <source>&amp;Security Settings...</source>
        <translation>Configuración de &amp;seguridad...</translation>
    </message>
    <message>
        <source>Check for Updates...</source>
        <translation>Buscar actualizaciones...</translation>
    </message>
    <message>
        <source>&amp;Quick Start Guide</source>
        <translation>Guía de inicio &amp;rápido</translation>
    </message>
    <message>
        <source>Bastyn User &amp;Manual</source>
        <translation>&amp;Manual del usuario de Bastyn</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;Acerca de</translation>
    </message>
    <message>
        <source>&amp;Unmount Tovarel Bastyn HDD</source>
        <translation>&amp;Desmontar Tovarel Bastyn HDD</translation>
    </message>
    <message>
        <source>Connection Settings</source>
        <translation>Configuración de conexión</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>&amp;Idioma</translation>
    </message>
    <message>
        <source>The proxy address, user name and password cannot contain the character &quot;|&quot;. The connection settings were not saved.</source>
        <translation>La dirección del proxy, el nombre de usuario y la contraseña no pueden contener el carácter &quot;|&quot;. No se guardó la configuración de conexión.</translation>
    </message>
    <message>
        <source>The Tovarel Bastyn HDD Manager application was not closed properly last time.
This can happen when you unplug the device without first unmounting the secure drive.
Please close the application before unplugging by using the Unmount Tovarel Bastyn HDD option in the task bar.
Otherwise you risk data loss or corruption.</source>
        <translation>La aplicación Tovarel Bastyn HDD Manager no se cerró correctamente la última vez.
Esto puede ocurrir si desconecta el dispositivo sin desmontar antes la unidad segura.
Cierre la aplicación antes de desconectar la unidad mediante la opción Desmontar Tovarel Bastyn HDD de la barra de tareas.
De lo contrario, corre el riesgo de perder o dañar datos.</translation>
    </message>
    <message>
        <source>%1
(Original cause:
%2)</source>
        <translation>%1
(Causa original:
%2)</translation>
    </message>
    <message>
        <source>Failed to deny access to the secure partition.
Some applications are still accessing the device, please close them.

Do you want to force access denial to the secure partition? (Not recommended).</source>
        <translation>No se pudo denegar el acceso a la partición segura.
Algunas aplicaciones siguen accediendo al dispositivo; ciérrelas.

¿Desea forzar la denegación del acceso a la partición segura? (No recomendado).</translation>
    </message>
    <message>
        <source>Failed to force deny access to the secure partition.
Some applications are still accessing the device, please close them.</source>
        <translation>No se pudo forzar la denegación del acceso a la partición segura.
Algunas aplicaciones siguen accediendo al dispositivo; ciérrelas.</translation>
    </message>
</context>
</TS>
