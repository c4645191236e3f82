<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>MTEXT</name>
    <message>
        <source>The application cannot communicate with the TRMC Server and will now close.</source>
        <translation>Die Anwendung kann nicht mit dem TRMC-Server kommunizieren und wird jetzt beendet.</translation>
    </message>
    <message>
        <source>Your device is registered with TRMC, but has not been provisioned.
Please contact your admin for manually provisioning your drive.</source>
        <translation>Ihr Gerät ist bei TRMC registriert, wurde aber noch nicht eingerichtet.
Bitte wenden Sie sich an Ihren Administrator, um Ihr Laufwerk manuell einzurichten.</translation>
    </message>
    <message>
        <source>Failed to register device. Error code: 0x%08X .</source>
        <translation>Das Gerät konnte nicht registriert werden. Fehlercode: 0x%08X .</translation>
    </message>
    <message>
        <source>Current cloud managed device was not found in server database. Please contact Tovarel support</source>
        <translation>Das aktuelle cloudverwaltete Gerät wurde in der Serverdatenbank nicht gefunden. Bitte wenden Sie sich an den Tovarel-Support</translation>
    </message>
    <message>
        <source>Antivirus</source>
        <translation>Antivirus</translation>
    </message>
    <message>
        <source>Enable real-time scanning</source>
        <translation>Echtzeitprüfung aktivieren</translation>
    </message>
    <message>
        <source>Disable real-time scanning</source>
        <translation>Echtzeitprüfung deaktivieren</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>Konfiguration</translation>
    </message>
    <message>
        <source>Antivirus scan is still in progress and will be stopped.</source>
        <translation>Die Virenprüfung läuft noch und wird angehalten.</translation>
    </message>
    <message>
        <source>Real Time Scanning has been enabled
on the drive letter &apos;%s&apos;</source>
        <translation>Die Echtzeitprüfung wurde
auf dem Laufwerk &apos;%s&apos; aktiviert</translation>
    </message>
    <message>
        <source>UDW: Success</source>
        <translation>UDW: Erfolgreich</translation>
    </message>
    <message>
        <source>Device reported an error.</source>
        <translation>Das Gerät hat einen Fehler gemeldet.</translation>
    </message>
    <message>
        <source>UDW: Operation failed.</source>
        <translation>UDW: Vorgang fehlgeschlagen.</translation>
    </message>
    <message>
        <source>UDW: Failed to initialize DeviceSDK.</source>
        <translation>UDW: DeviceSDK konnte nicht initialisiert werden.</translation>
    </message>
    <message>
        <source>UDW: Unit failed.</source>
        <translation>UDW: Einheit fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Timeout while waiting for the device.</source>
        <translation>Zeitüberschreitung beim Warten auf das Gerät.</translation>
    </message>
    <message>
        <source>UDW: Failed to select active device.</source>
        <translation>UDW: Aktives Gerät konnte nicht ausgewählt werden.</translation>
    </message>
    <message>
        <source>UDW: Device enumeration failed.</source>
        <translation>UDW: Geräteaufzählung fehlgeschlagen.</translation>
    </message>
    <message>
        <source>UDW: Formatting device failed.</source>
        <translation>UDW: Formatieren des Geräts fehlgeschlagen.</translation>
    </message>
    <message>
        <source>UDW: Failed to change user password.</source>
        <translation>UDW: Benutzerpasswort konnte nicht geändert werden.</translation>
    </message>
    <message>
        <source>UDW: Failed to change administrative password.</source>
        <translation>UDW: Administratorpasswort konnte nicht geändert werden.</translation>
    </message>
    <message>
        <source>UDW: Login failed.</source>
        <translation>UDW: Anmeldung fehlgeschlagen.</translation>
    </message>
    <message>
        <source>UDW: Logout failed.</source>
        <translation>UDW: Abmeldung fehlgeschlagen.</translation>
    </message>
    <message>
        <source>UDW: Failed to change user password</source>
        <translation>UDW: Benutzerpasswort konnte nicht geändert werden</translation>
    </message>
    <message>
        <source>UDW: Failed to reset device.</source>
        <translation>UDW: Gerät konnte nicht zurückgesetzt werden.</translation>
    </message>
    <message>
        <source>UDW: Failed to write into hidden area</source>
        <translation>UDW: Schreiben in den verborgenen Bereich fehlgeschlagen</translation>
    </message>
    <message>
        <source>UDW: Failed to read from hidden area</source>
        <translation>UDW: Lesen aus dem verborgenen Bereich fehlgeschlagen</translation>
    </message>
    <message>
        <source>UDW: Device not found.</source>
        <translation>UDW: Gerät nicht gefunden.</translation>
    </message>
    <message>
        <source>UDW: Security partition not found.</source>
        <translation>UDW: Sicherheitspartition nicht gefunden.</translation>
    </message>
    <message>
        <source>UDW: CD partition not found.</source>
        <translation>UDW: CD-Partition nicht gefunden.</translation>
    </message>
    <message>
        <source>UDW: Wrong Password.</source>
        <translation>UDW: Falsches Passwort.</translation>
    </message>
    <message>
        <source>UDW: Input password too short.</source>
        <translation>UDW: Eingegebenes Passwort zu kurz.</translation>
    </message>
    <message>
        <source>UDW: Input password too long.</source>
        <translation>UDW: Eingegebenes Passwort zu lang.</translation>
    </message>
    <message>
        <source>UDW: Exceeded number of attempts.</source>
        <translation>UDW: Anzahl der Versuche überschritten.</translation>
    </message>
    <message>
        <source>UDW: Device is in use by another application.</source>
        <translation>UDW: Das Gerät wird von einer anderen Anwendung verwendet.</translation>
    </message>
    <message>
        <source>UDW: New password must differ from the old password.</source>
        <translation>UDW: Das neue Passwort muss sich vom alten unterscheiden.</translation>
    </message>
    <message>
        <source>UDW: Function not implemented.</source>
        <translation>UDW: Funktion nicht implementiert.</translation>
    </message>
    <message>
        <source>UDW: Operation canceled.</source>
        <translation>UDW: Vorgang abgebrochen.</translation>
    </message>
    <message>
        <source>UDW: Please assure yourself that the switch button on the device is not on the &apos;Lock&apos; position</source>
        <translation>UDW: Bitte stellen Sie sicher, dass sich der Schalter am Gerät nicht in der Stellung &apos;Lock&apos; befindet</translation>
    </message>
    <message>
        <source>UDW: Undocumented error.</source>
        <translation>UDW: Nicht dokumentierter Fehler.</translation>
    </message>
    <message>
        <source>Unspecified error occurred.</source>
        <translation>Ein nicht näher bezeichneter Fehler ist aufgetreten.</translation>
    </message>
    <message>
        <source>Undocumented error 0x%08X occurred.</source>
        <translation>Der nicht dokumentierte Fehler 0x%08X ist aufgetreten.</translation>
    </message>
    <message>
        <source>File already exists.</source>
        <translation>Die Datei existiert bereits.</translation>
    </message>
    <message>
        <source>There is not enough space to continue the operation.</source>
        <translation>Für die Fortsetzung des Vorgangs ist nicht genügend Speicherplatz vorhanden.</translation>
    </message>
    <message>
        <source>Encrypted file system on the device has been tampered with.</source>
        <translation>Das verschlüsselte Dateisystem auf dem Gerät wurde manipuliert.</translation>
    </message>
    <message>
        <source>Failed to write to file stream.</source>
        <translation>Schreiben in den Dateistrom fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Failed to read from file stream.</source>
        <translation>Lesen aus dem Dateistrom fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Failed to write into secure stream.</source>
        <translation>Schreiben in den sicheren Datenstrom fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Failed to read from secure stream.</source>
        <translation>Lesen aus dem sicheren Datenstrom fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Invalid file or directory name.</source>
        <translation>Ungültiger Datei- oder Verzeichnisname.</translation>
    </message>
    <message>
        <source>Parameter is out of range</source>
        <translation>Parameter liegt außerhalb des gültigen Bereichs</translation>
    </message>
    <message>
        <source>Property bag not yet initialized</source>
        <translation>Einstellungsspeicher noch nicht initialisiert</translation>
    </message>
    <message>
        <source>Property not set</source>
        <translation>Eigenschaft nicht gesetzt</translation>
    </message>
    <message>
        <source>Encrypted file was opened as read-only.</source>
        <translation>Die verschlüsselte Datei wurde schreibgeschützt geöffnet.</translation>
    </message>
    <message>
        <source>Failed to read an application property.</source>
        <translation>Eine Anwendungseigenschaft konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Failed to write an application property.</source>
        <translation>Eine Anwendungseigenschaft konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>Failed to set a new password. Some other applications may be accessing the device. Please close them and try again.</source>
        <translation>Das neue Passwort konnte nicht gesetzt werden. Möglicherweise greifen andere Anwendungen auf das Gerät zu. Bitte schließen Sie diese und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Tovarel Bastyn HDD Manager can not continue until the Write Protect Switch is disabled. Please move the switch to the disable position and retry.</source>
        <translation>Tovarel Bastyn HDD Manager kann erst fortfahren, wenn der Schreibschutzschalter deaktiviert ist. Bitte stellen Sie den Schalter auf die deaktivierte Position und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>The device has not connected to the server in a long time. The data has been erased.</source>
        <translation>Das Gerät hat sich lange nicht mit dem Server verbunden. Die Daten wurden gelöscht.</translation>
    </message>
    <message>
        <source>Unexpected OSS status.</source>
        <translation>Unerwarteter OSS-Status.</translation>
    </message>
    <message>
        <source>Failed to initialize certificate data.</source>
        <translation>Zertifikatsdaten konnten nicht initialisiert werden.</translation>
    </message>
    <message>
        <source>Failed to convert certificate.</source>
        <translation>Zertifikat konnte nicht konvertiert werden.</translation>
    </message>
    <message>
        <source>Device is disabled. Please contact the device administrator.</source>
        <translation>Das Gerät ist deaktiviert. Bitte wenden Sie sich an den Geräteadministrator.</translation>
    </message>
    <message>
        <source>Property is too big.</source>
        <translation>Die Eigenschaft ist zu groß.</translation>
    </message>
    <message>
        <source>CURL error</source>
        <translation>CURL-Fehler</translation>
    </message>
    <message>
        <source>HTTP error</source>
        <translation>HTTP-Fehler</translation>
    </message>
    <message>
        <source>Response is not in XML format</source>
        <translation>Die Antwort ist nicht im XML-Format</translation>
    </message>
    <message>
        <source>Empty XML</source>
        <translation>Leeres XML</translation>
    </message>
    <message>
        <source>Fault in SOAP response</source>
        <translation>Fehler in der SOAP-Antwort</translation>
    </message>
    <message>
        <source>Password is empty or does not match</source>
        <translation>Das Passwort ist leer oder stimmt nicht überein</translation>
    </message>
    <message>
        <source>Buffer size must be multiple of block size.</source>
        <translation>Die Puffergröße muss ein Vielfaches der Blockgröße sein.</translation>
    </message>
    <message>
        <source>Failed to initialize crypt api.</source>
        <translation>Die Verschlüsselungsschnittstelle konnte nicht initialisiert werden.</translation>
    </message>
    <message>
        <source>Encryption algorithm is not the same as decryption algorithm.</source>
        <translation>Der Verschlüsselungsalgorithmus stimmt nicht mit dem Entschlüsselungsalgorithmus überein.</translation>
    </message>
    <message>
        <source>Buffer is too small</source>
        <translation>Der Puffer ist zu klein</translation>
    </message>
    <message>
        <source>Encryption is not initialized</source>
        <translation>Die Verschlüsselung ist nicht initialisiert</translation>
    </message>
    <message>
        <source>Decryption is not initialized</source>
        <translation>Die Entschlüsselung ist nicht initialisiert</translation>
    </message>
    <message>
        <source>Input data is not authentic</source>
        <translation>Die Eingabedaten sind nicht authentisch</translation>
    </message>
    <message>
        <source>Password is too short</source>
        <translation>Das Passwort ist zu kurz</translation>
    </message>
    <message>
        <source>Password is too long</source>
        <translation>Das Passwort ist zu lang</translation>
    </message>
    <message>
        <source>Encryption initialization failed.</source>
        <translation>Initialisierung der Verschlüsselung fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Failed to save encryption parameters.</source>
        <translation>Die Verschlüsselungsparameter konnten nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>Invalid encrypted file header.</source>
        <translation>Ungültiger Kopf der verschlüsselten Datei.</translation>
    </message>
    <message>
        <source>Failed to read file.</source>
        <translation>Die Datei konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Stream is not initialized</source>
        <translation>Der Datenstrom ist nicht initialisiert</translation>
    </message>
    <message>
        <source>Failed to read from stream</source>
        <translation>Lesen aus dem Datenstrom fehlgeschlagen</translation>
    </message>
    <message>
        <source>The security database from the device is in a older format that the current application cannot understand.
Please contact your administrator.</source>
        <translation>Die Sicherheitsdatenbank des Geräts liegt in einem älteren Format vor, das die aktuelle Anwendung nicht versteht.
Bitte wenden Sie sich an Ihren Administrator.</translation>
    </message>
    <message>
        <source>The security database from the device is in an newer format that the current application cannot understand.
Please contact your administrator for an upgrade.</source>
        <translation>Die Sicherheitsdatenbank des Geräts liegt in einem neueren Format vor, das die aktuelle Anwendung nicht versteht.
Bitte wenden Sie sich für ein Upgrade an Ihren Administrator.</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Später</translation>
    </message>
    <message>
        <source>New Drive Setup</source>
        <translation>Einrichtung eines neuen Laufwerks</translation>
    </message>
    <message>
        <source>Login to Drive</source>
        <translation>Am Laufwerk anmelden</translation>
    </message>
    <message>
        <source>Please wait ...</source>
        <translation>Bitte warten ...</translation>
    </message>
    <message>
        <source>Setting up your Tovarel device...</source>
        <translation>Ihr Tovarel-Gerät wird eingerichtet...</translation>
    </message>
    <message>
        <source>Canceling...</source>
        <translation>Wird abgebrochen...</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Failed to load DW library</source>
        <translation>Die DW-Bibliothek konnte nicht geladen werden</translation>
    </message>
    <message>
        <source>Validating Device Security. Please Wait...</source>
        <translation>Gerätesicherheit wird überprüft. Bitte warten...</translation>
    </message>
    <message>
        <source>Set configuration (property %1)...</source>
        <translation>Konfiguration wird gesetzt (Eigenschaft %1)...</translation>
    </message>
    <message>
        <source>Tovarel Bastyn HDD Manager</source>
        <translation>Tovarel Bastyn HDD Manager</translation>
    </message>
    <message>
        <source>Switching partitions...</source>
        <translation>Partitionen werden gewechselt...</translation>
    </message>
    <message>
        <source>Mounting secure partition...</source>
        <translation>Sichere Partition wird eingebunden...</translation>
    </message>
    <message>
        <source>Unmounting secure partition...</source>
        <translation>Sichere Partition wird ausgehängt...</translation>
    </message>
    <message>
        <source>Failed to properly close the secure partition.
Please unplug and replug the device.</source>
        <translation>Die sichere Partition konnte nicht ordnungsgemäß geschlossen werden.
Bitte trennen Sie das Gerät und schließen Sie es erneut an.</translation>
    </message>
    <message>
        <source>Configuring your device ...</source>
        <translation>Ihr Gerät wird konfiguriert ...</translation>
    </message>
    <message>
        <source>Deleting security parameters...</source>
        <translation>Sicherheitsparameter werden gelöscht...</translation>
    </message>
    <message>
        <source>Deleting Properties...</source>
        <translation>Eigenschaften werden gelöscht...</translation>
    </message>
    <message>
        <source>Saving security parameters...</source>
        <translation>Sicherheitsparameter werden gespeichert...</translation>
    </message>
    <message>
        <source>Unable to connect to the server. Does this system require a connection through a proxy?</source>
        <translation>Keine Verbindung zum Server möglich. Benötigt dieses System eine Verbindung über einen Proxy?</translation>
    </message>
    <message>
        <source>Device is trying to receive a file from TRMC server but there is not enough available space.
File size: %d Mb</source>
        <translation>Das Gerät versucht, eine Datei vom TRMC-Server zu empfangen, aber es ist nicht genügend Speicherplatz frei.
Dateigröße: %d MB</translation>
    </message>
    <message>
        <source>Receiving file from TRMC Server: %d Mb Remaining</source>
        <translation>Datei wird vom TRMC-Server empfangen: %d MB verbleibend</translation>
    </message>
    <message>
        <source>Receiving file from TRMC Server</source>
        <translation>Datei wird vom TRMC-Server empfangen</translation>
    </message>
    <message>
        <source>Your device was enabled from the server. You may use it again.</source>
        <translation>Ihr Gerät wurde vom Server wieder freigegeben. Sie können es wieder verwenden.</translation>
    </message>
    <message>
        <source>This device was reported as stolen!
</source>
        <translation>Dieses Gerät wurde als gestohlen gemeldet!
</translation>
    </message>
    <message>
        <source>All password information, and data have all been deleted.
</source>
        <translation>Alle Passwortinformationen und Daten wurden gelöscht.
</translation>
    </message>
    <message>
        <source>Your device is currently disabled.
</source>
        <translation>Ihr Gerät ist derzeit gesperrt.
</translation>
    </message>
    <message>
        <source>Downloading update...</source>
        <translation>Update wird heruntergeladen...</translation>
    </message>
    <message>
        <source>Extracting files...</source>
        <translation>Dateien werden entpackt...</translation>
    </message>
    <message>
        <source>Extracting files: %d %% completed</source>
        <translation>Dateien werden entpackt: %d %% abgeschlossen</translation>
    </message>
    <message>
        <source>You have just received those files:
</source>
        <translation>Sie haben soeben diese Dateien erhalten:
</translation>
    </message>
    <message>
        <source>There is not enough space to complete a file push operation.</source>
        <translation>Es ist nicht genügend Speicherplatz vorhanden, um die Dateiübertragung abzuschließen.</translation>
    </message>
    <message>
        <source>The file received from TRMC Server could not be unpacked. It may be damaged or not be a ZIP archive.</source>
        <translation>Die vom TRMC-Server empfangene Datei konnte nicht entpackt werden. Sie ist möglicherweise beschädigt oder kein ZIP-Archiv.</translation>
    </message>
    <message>
        <source>New file received from TRMC server. There is not enough space available for extraction, please extract it locally.
File location: %s</source>
        <translation>Neue Datei vom TRMC-Server empfangen. Zum Entpacken ist nicht genügend Speicherplatz frei, bitte entpacken Sie sie lokal.
Speicherort: %s</translation>
    </message>
    <message>
        <source>The proxy settings hold characters that cannot be read.</source>
        <translation>Die Proxy-Einstellungen enthalten Zeichen, die nicht gelesen werden können.</translation>
    </message>
    <message>
        <source>The proxy address and user name cannot contain the character &quot;|&quot;.</source>
        <translation>Proxy-Adresse und Benutzername dürfen das Zeichen &quot;|&quot; nicht enthalten.</translation>
    </message>
    <message>
        <source>The proxy settings can only hold Western European (Latin-1) characters.</source>
        <translation>Die Proxy-Einstellungen können nur westeuropäische Zeichen (Latin-1) enthalten.</translation>
    </message>
    <message>
        <source>The proxy settings are too long: address, user name and password together can hold about 180 characters.</source>
        <translation>Die Proxy-Einstellungen sind zu lang: Adresse, Benutzername und Kennwort fassen zusammen etwa 180 Zeichen.</translation>
    </message>
    <message>
        <source>Your security parameters are configured successfully!


To complete the setup wizard and begin using your Tovarel Bastyn HDD, please press the &lt;Finish&gt; button below.


Thank You,
-Team Tovarel</source>
        <translation>Ihre Sicherheitsparameter wurden erfolgreich konfiguriert!


Um den Einrichtungsassistenten abzuschließen und Ihre Tovarel Bastyn HDD zu verwenden, klicken Sie bitte unten auf &lt;Fertig stellen&gt;.


Vielen Dank,
-Ihr Tovarel-Team</translation>
    </message>
    <message>
        <source>Registering the device...</source>
        <translation>Gerät wird registriert...</translation>
    </message>
    <message>
        <source>TRMC Cloud</source>
        <translation>TRMC Cloud</translation>
    </message>
    <message>
        <source>Do you want to enable TRMC Cloud?</source>
        <translation>Möchten Sie TRMC Cloud aktivieren?</translation>
    </message>
    <message>
        <source>Enable TRMC Cloud</source>
        <translation>TRMC Cloud aktivieren</translation>
    </message>
    <message>
        <source>Disable TRMC Cloud</source>
        <translation>TRMC Cloud deaktivieren</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Enter TRMC Cloud Account ID: </source>
        <translation>TRMC-Cloud-Konto-ID eingeben: </translation>
    </message>
    <message>
        <source>Register</source>
        <translation>Registrieren</translation>
    </message>
    <message>
        <source>Unique TRMC Cloud Account IDs are assigned to organizations 
to manage devices from one corporate account. 
Please contact your Admin for your TRMC Cloud Account ID, 
if they have one. </source>
        <translation>Eindeutige TRMC-Cloud-Konto-IDs werden Organisationen zugewiesen, 
um Geräte über ein Unternehmenskonto zu verwalten. 
Bitte fragen Sie Ihren Administrator nach Ihrer TRMC-Cloud-Konto-ID, 
falls es eine gibt. </translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>Tovarel Remote Management Console - Cloud (TRMC Cloud) allows for subscription based remote management of Tovarel Bastyn HDD Manager. TRMC Cloud allows for device administrators to securely manage remote devices from anywhere in the world.</source>
        <translation>Tovarel Remote Management Console - Cloud (TRMC Cloud) ermöglicht die abonnementbasierte Fernverwaltung des Tovarel Bastyn HDD Manager. Mit TRMC Cloud können Geräteadministratoren entfernte Geräte von überall auf der Welt sicher verwalten.</translation>
    </message>
    <message>
        <source>Failed to save user options.</source>
        <translation>Die Benutzeroptionen konnten nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>The password contains a character that cannot be used in a password. Please use other characters.</source>
        <translation>Das Kennwort enthält ein Zeichen, das in einem Kennwort nicht verwendet werden kann. Bitte verwenden Sie andere Zeichen.</translation>
    </message>
    <message>
        <source>Set Password</source>
        <translation>Kennwort festlegen</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Kennwort:</translation>
    </message>
    <message>
        <source>Confirm Password:</source>
        <translation>Kennwort bestätigen:</translation>
    </message>
    <message>
        <source>&amp;Apply</source>
        <translation>Ü&amp;bernehmen</translation>
    </message>
    <message>
        <source>Password Info</source>
        <translation>Kennwortinformationen</translation>
    </message>
    <message>
        <source>Passwords match</source>
        <translation>Kennwörter stimmen überein</translation>
    </message>
    <message>
        <source>%d characters</source>
        <translation>%d Zeichen</translation>
    </message>
    <message>
        <source>%d uppercase letters </source>
        <translation>%d Großbuchstaben </translation>
    </message>
    <message>
        <source>%d lowercase letters</source>
        <translation>%d Kleinbuchstaben</translation>
    </message>
    <message>
        <source>%d numerals</source>
        <translation>%d Ziffern</translation>
    </message>
    <message>
        <source>%d special characters</source>
        <translation>%d Sonderzeichen</translation>
    </message>
    <message>
        <source>Welcome to the Tovarel Bastyn HDD Manager!</source>
        <translation>Willkommen beim Tovarel Bastyn HDD Manager!</translation>
    </message>
    <message>
        <source>To configure your device, please follow the menus and directions. You will be required to set a password.</source>
        <translation>Um Ihr Gerät zu konfigurieren, folgen Sie bitte den Menüs und Anweisungen. Sie müssen ein Kennwort festlegen.</translation>
    </message>
    <message>
        <source>Please press the &lt;Next&gt; button to continue.</source>
        <translation>Klicken Sie auf &lt;Weiter&gt;, um fortzufahren.</translation>
    </message>
    <message>
        <source>If you have trouble configuring your device, please press the &lt;Reset&gt; button at the bottom left to reset your drive to factory default.</source>
        <translation>Wenn bei der Konfiguration Ihres Geräts Probleme auftreten, klicken Sie unten links auf &lt;Zurücksetzen&gt;, um Ihr Laufwerk auf die Werkseinstellungen zurückzusetzen.</translation>
    </message>
    <message>
        <source>The %1 field is too long or holds characters that cannot be stored on the device.</source>
        <translation>Das Feld %1 ist zu lang oder enthält Zeichen, die auf dem Gerät nicht gespeichert werden können.</translation>
    </message>
    <message>
        <source>Data was successfully saved</source>
        <translation>Die Daten wurden erfolgreich gespeichert</translation>
    </message>
    <message>
        <source>Error saving data</source>
        <translation>Fehler beim Speichern der Daten</translation>
    </message>
    <message>
        <source>Tovarel Bastyn HDD Manager - Setup Wizard</source>
        <translation>Tovarel Bastyn HDD Manager - Einrichtungsassistent</translation>
    </message>
    <message>
        <source>Setup Wizard</source>
        <translation>Einrichtungsassistent</translation>
    </message>
    <message>
        <source>Initializing Wizard...</source>
        <translation>Assistent wird initialisiert...</translation>
    </message>
    <message>
        <source>Requesting TRMC information...</source>
        <translation>TRMC-Informationen werden abgefragt...</translation>
    </message>
    <message>
        <source>Your device is not registered with TRMC. Do you want to continue?</source>
        <translation>Ihr Gerät ist nicht bei TRMC registriert. Möchten Sie fortfahren?</translation>
    </message>
    <message>
        <source>Your password information and all your data will be permanently erased!
Are you sure you want to reset the device?</source>
        <translation>Ihre Kennwortinformationen und alle Ihre Daten werden dauerhaft gelöscht!
Möchten Sie das Gerät wirklich zurücksetzen?</translation>
    </message>
    <message>
        <source>Failed to erase security info. Please restart and try again.</source>
        <translation>Die Sicherheitsinformationen konnten nicht gelöscht werden. Bitte starten Sie neu und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Data was successfully erased.</source>
        <translation>Die Daten wurden erfolgreich gelöscht.</translation>
    </message>
    <message>
        <source>Your device is not configured yet, please contact your admin.</source>
        <translation>Ihr Gerät ist noch nicht eingerichtet. Bitte wenden Sie sich an Ihren Administrator.</translation>
    </message>
    <message>
        <source>Access is forbidden on current host. Application will close itself now.</source>
        <translation>Der Zugriff ist auf diesem Computer nicht erlaubt. Die Anwendung wird jetzt beendet.</translation>
    </message>
    <message>
        <source>Per your administrative settings, this drive requires an active Internet connection.
Please relaunch the application once a connection to the Internet is available.</source>
        <translation>Laut Ihren Administratoreinstellungen benötigt dieses Laufwerk eine aktive Internetverbindung.
Bitte starten Sie die Anwendung erneut, sobald eine Internetverbindung besteht.</translation>
    </message>
    <message>
        <source>We were unable to download important settings required to continue setup for this managed drive.
Please make sure you have a working internet connection and retry setup.</source>
        <translation>Wichtige Einstellungen, die zum Fortsetzen der Einrichtung dieses verwalteten Laufwerks nötig sind, konnten nicht geladen werden.
Bitte prüfen Sie Ihre Internetverbindung und wiederholen Sie die Einrichtung.</translation>
    </message>
    <message>
        <source>You are not authorized to use this device. Please contact your administrator.
Tovarel Bastyn HDD Manager will now close.</source>
        <translation>Sie sind nicht berechtigt, dieses Gerät zu verwenden. Bitte wenden Sie sich an Ihren Administrator.
Tovarel Bastyn HDD Manager wird jetzt beendet.</translation>
    </message>
    <message>
        <source>Your device is not yet configured. Are you sure you want to cancel the Setup Wizard?</source>
        <translation>Ihr Gerät ist noch nicht konfiguriert. Möchten Sie den Einrichtungsassistenten wirklich abbrechen?</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Prev</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>The Device Name is a required field.</source>
        <translation>Der Gerätename ist ein Pflichtfeld.</translation>
    </message>
    <message>
        <source>The Phone number is a required field.</source>
        <translation>Die Telefonnummer ist ein Pflichtfeld.</translation>
    </message>
    <message>
        <source>The Email is a required field.</source>
        <translation>Die E-Mail-Adresse ist ein Pflichtfeld.</translation>
    </message>
    <message>
        <source>The Email field is not a valid e-mail address.</source>
        <translation>Das Feld E-Mail enthält keine gültige E-Mail-Adresse.</translation>
    </message>
    <message>
        <source>Contact Info</source>
        <translation>Kontaktdaten</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Kennwort</translation>
    </message>
    <message>
        <source>Device Name:</source>
        <translation>Gerätename:</translation>
    </message>
    <message>
        <source>Employee ID:</source>
        <translation>Mitarbeiter-ID:</translation>
    </message>
    <message>
        <source>Phone Number:</source>
        <translation>Telefonnummer:</translation>
    </message>
    <message>
        <source>E-mail address:</source>
        <translation>E-Mail-Adresse:</translation>
    </message>
    <message>
        <source>Department:</source>
        <translation>Abteilung:</translation>
    </message>
    <message>
        <source>Comments:</source>
        <translation>Kommentare:</translation>
    </message>
    <message>
        <source>Change Password</source>
        <translation>Kennwort ändern</translation>
    </message>
    <message>
        <source>Old Password:</source>
        <translation>Altes Kennwort:</translation>
    </message>
    <message>
        <source>New Password:</source>
        <translation>Neues Kennwort:</translation>
    </message>
    <message>
        <source>Confirm New Password:</source>
        <translation>Neues Kennwort bestätigen:</translation>
    </message>
    <message>
        <source>Note: The password change process may interrupt active file transfers. Please allow any ongoing file transfers to complete
before changing your password. Do you want to continue with the password change?</source>
        <translation>Hinweis: Die Kennwortänderung kann laufende Dateiübertragungen unterbrechen. Bitte lassen Sie laufende Dateiübertragungen abschließen,
bevor Sie Ihr Kennwort ändern. Möchten Sie mit der Kennwortänderung fortfahren?</translation>
    </message>
    <message>
        <source>Your old password is incorrect.
Passwords are case sensitive, please make sure Caps Lock is off and try again.</source>
        <translation>Ihr altes Kennwort ist falsch.
Bei Kennwörtern wird die Groß-/Kleinschreibung beachtet. Bitte stellen Sie sicher, dass die Feststelltaste nicht aktiv ist, und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>This password has already been used. Please try another password.</source>
        <translation>Dieses Kennwort wurde bereits verwendet. Bitte wählen Sie ein anderes Kennwort.</translation>
    </message>
    <message>
        <source>Password successfully changed.</source>
        <translation>Das Kennwort wurde erfolgreich geändert.</translation>
    </message>
    <message>
        <source>&amp;Password Settings</source>
        <translation>&amp;Kennwort</translation>
    </message>
    <message>
        <source>TRMC Cloud is not initialized yet.</source>
        <translation>TRMC Cloud ist noch nicht initialisiert.</translation>
    </message>
    <message>
        <source>TRMC encountered an error and has stopped.</source>
        <translation>TRMC hat einen Fehler festgestellt und wurde beendet.</translation>
    </message>
    <message>
        <source>TRMC Cloud is currently disabled.</source>
        <translation>TRMC Cloud ist derzeit deaktiviert.</translation>
    </message>
    <message>
        <source>TRMC Cloud is waiting for server confirmation on registration.</source>
        <translation>TRMC Cloud wartet auf die Bestätigung der Registrierung durch den Server.</translation>
    </message>
    <message>
        <source>TRMC is up and running.</source>
        <translation>TRMC ist aktiv.</translation>
    </message>
    <message>
        <source>TRMC is idle.</source>
        <translation>TRMC ist inaktiv.</translation>
    </message>
    <message>
        <source>Enter TRMC Cloud Account ID:</source>
        <translation>TRMC-Cloud-Konto-ID eingeben:</translation>
    </message>
    <message>
        <source>Do you want to apply these changes to TRMC?</source>
        <translation>Möchten Sie diese Änderungen auf TRMC anwenden?</translation>
    </message>
    <message>
        <source>&amp;TRMC Cloud Settings</source>
        <translation>&amp;TRMC-Cloud-Einstellungen</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>Tastatur</translation>
    </message>
    <message>
        <source>Tovarel Bastyn hardware-encrypted storage</source>
        <translation>Tovarel Bastyn – hardwareverschlüsselter Speicher</translation>
    </message>
</context>
<context>
    <name>NewProgressDlg</name>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
</context>
<context>
    <name>CustomMessageBox</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>About Tovarel Bastyn HDD Manager</source>
        <translation>Über Tovarel Bastyn HDD Manager</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>About Dialog</source>
        <translation>Info-Dialog</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Version %1.%2.%3.%4</source>
        <translation>Version %1.%2.%3.%4</translation>
    </message>
</context>
<context>
    <name>ProxyLoginDlgClass</name>
    <message>
        <source>Configure connection settings</source>
        <translation>Verbindungseinstellungen konfigurieren</translation>
    </message>
    <message>
        <source>Set up your connection preferences.</source>
        <translation>Legen Sie Ihre Verbindungseinstellungen fest.</translation>
    </message>
    <message>
        <source>Proxy server needs authentication. Please provide your credentials :</source>
        <translation>Der Proxyserver verlangt eine Anmeldung. Bitte geben Sie Ihre Anmeldedaten ein:</translation>
    </message>
    <message>
        <source>Address:</source>
        <translation>Adresse:</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>Typ:</translation>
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
        <translation>Benutzername:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Kennwort:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>LoginDlg</name>
    <message>
        <source>Login Window</source>
        <translation>Anmeldefenster</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Kennwort:</translation>
    </message>
    <message>
        <source>&amp;Login</source>
        <translation>&amp;Anmelden</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Show customer info</source>
        <translation>Kundeninformationen anzeigen</translation>
    </message>
    <message>
        <source>Security Questions</source>
        <translation>Sicherheitsfragen</translation>
    </message>
    <message>
        <source>Auto Run : </source>
        <translation>Autostart : </translation>
    </message>
    <message>
        <source>SN:</source>
        <translation>SN:</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;If you close the application before the countdown completes, the timeout period will reset and you are required to wait the entire countdown period again.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;Wenn Sie die Anwendung vor Ablauf des Countdowns schließen, beginnt die Wartezeit von vorn und Sie müssen die gesamte Zeit erneut warten.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Forgot your password? The device can be reset. NOTE: All data from the device will be lost.</source>
        <translation>Kennwort vergessen? Das Gerät kann zurückgesetzt werden. HINWEIS: Alle Daten auf dem Gerät gehen verloren.</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
</context>
<context>
    <name>MTEXT</name>
    <message>
        <source>Login Dialog</source>
        <translation>Anmeldedialog</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>&amp;Login</source>
        <translation>&amp;Anmelden</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Auto Run : %s </source>
        <translation>Autostart : %s </translation>
    </message>
    <message>
        <source>Forgot your password? The device can be reset. NOTE: All data from the device will be lost.</source>
        <translation>Kennwort vergessen? Das Gerät kann zurückgesetzt werden. HINWEIS: Alle Daten auf dem Gerät gehen verloren.</translation>
    </message>
    <message>
        <source>You have only one more attempt before all data on this device will be wiped.</source>
        <translation>Sie haben nur noch einen Versuch, bevor alle Daten auf diesem Gerät gelöscht werden.</translation>
    </message>
    <message>
        <source>Beware! You have almost exceeded the allotted number of password retries.
One more incorrect retry and your device will be disabled!</source>
        <translation>Achtung! Sie haben die zulässige Anzahl an Kennwortversuchen fast erreicht.
Nach einem weiteren falschen Versuch wird Ihr Gerät deaktiviert!</translation>
    </message>
    <message>
        <source>You have almost exceeded the maximum amount of password attempts.</source>
        <translation>Sie haben die Höchstzahl an Kennwortversuchen fast erreicht.</translation>
    </message>
    <message>
        <source>Your password does not match. Please try again.</source>
        <translation>Ihr Kennwort stimmt nicht. Bitte versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>The allotted number of password retries has been exceeded!
Your password information, and data have all been deleted.</source>
        <translation>Die zulässige Anzahl an Kennwortversuchen wurde überschritten!
Ihre Kennwortdaten und alle Daten wurden gelöscht.</translation>
    </message>
    <message>
        <source>The maximum amount of password attempts has been reached.
The device has been disabled.</source>
        <translation>Die Höchstzahl an Kennwortversuchen wurde erreicht.
Das Gerät wurde deaktiviert.</translation>
    </message>
    <message>
        <source>If you close the application before the countdown completes, the timeout period will reset and you are required to wait for %d seconds.</source>
        <translation>Wenn Sie die Anwendung vor Ablauf des Countdowns schließen, beginnt die Wartezeit von vorn und Sie müssen erneut %d Sekunden warten.</translation>
    </message>
    <message>
        <source>If you close the application before the countdown completes, the timeout period will reset and you are required to wait for %d minutes.</source>
        <translation>Wenn Sie die Anwendung vor Ablauf des Countdowns schließen, beginnt die Wartezeit von vorn und Sie müssen erneut %d Minuten warten.</translation>
    </message>
    <message>
        <source>The maximum amount of offline login attempts has been reached.
The device has been disabled.</source>
        <translation>Die Höchstzahl an Anmeldungen ohne Serververbindung wurde erreicht.
Das Gerät wurde deaktiviert.</translation>
    </message>
    <message>
        <source>We could not format your Tovarel drive for first time use. Please format manually if needed.</source>
        <translation>Ihr Tovarel-Laufwerk konnte für die erste Verwendung nicht formatiert werden. Bitte formatieren Sie es bei Bedarf manuell.</translation>
    </message>
    <message>
        <source>The process set for auto run failed to start. File not found.</source>
        <translation>Das für den Autostart festgelegte Programm konnte nicht gestartet werden. Datei nicht gefunden.</translation>
    </message>
    <message>
        <source>At this time you are required to change your password. Please follow the on screen instructions.</source>
        <translation>Sie müssen jetzt Ihr Kennwort ändern. Bitte folgen Sie den Anweisungen auf dem Bildschirm.</translation>
    </message>
    <message>
        <source>Your password was not updated. Tovarel Bastyn HDD Manager will now close.</source>
        <translation>Ihr Kennwort wurde nicht geändert. Tovarel Bastyn HDD Manager wird jetzt beendet.</translation>
    </message>
    <message>
        <source>Your password needs to be updated to meet the requirements configured on your Tovarel drive.
Please click Ok to change your password on the next screen or click Later if you wish to change
the password later (You will be logged out from your Tovarel drive).</source>
        <translation>Ihr Kennwort muss geändert werden, um die auf Ihrem Tovarel-Laufwerk festgelegten Anforderungen zu erfüllen.
Klicken Sie auf OK, um Ihr Kennwort im nächsten Fenster zu ändern, oder auf Später, wenn Sie
das Kennwort später ändern möchten (Sie werden dann von Ihrem Tovarel-Laufwerk abgemeldet).</translation>
    </message>
</context>
<context>
    <name>KeyboardDlg</name>
    <message>
        <source>Del</source>
        <translation>Entf</translation>
    </message>
    <message>
        <source>Caps Lock</source>
        <translation>Feststell</translation>
    </message>
    <message>
        <source>Shift</source>
        <translation>Umschalt</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Leertaste</translation>
    </message>
    <message>
        <source>Shuffle</source>
        <translation>Mischen</translation>
    </message>
</context>
<context>
    <name>MTEXT</name>
    <message>
        <source>Attention!</source>
        <translation>Achtung!</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Erfolg</translation>
    </message>
    <message>
        <source>Not enough permissions to extract application data on temporary folder!</source>
        <translation>Keine ausreichenden Berechtigungen, um die Anwendungsdaten in den temporären Ordner zu entpacken!</translation>
    </message>
    <message>
        <source>Please close all Tovarel Bastyn HDD or Tovarel Updater applications before running the Tovarel Updater</source>
        <translation>Bitte schließen Sie alle Tovarel Bastyn HDD- und Tovarel Updater-Anwendungen, bevor Sie den Tovarel Updater starten</translation>
    </message>
    <message>
        <source>The Tovarel Bastyn HDD Manager is still running.
Please close it and press &lt;Retry&gt;, or press &lt;Cancel&gt; to quit the updater.</source>
        <translation>Der Tovarel Bastyn HDD Manager läuft noch.
Bitte schließen Sie ihn und klicken Sie auf &lt;Wiederholen&gt;, oder klicken Sie auf &lt;Abbrechen&gt;, um das Update-Programm zu beenden.</translation>
    </message>
    <message>
        <source>Building devices list...</source>
        <translation>Geräteliste wird erstellt...</translation>
    </message>
    <message>
        <source>Finding CD mount point for device %d of %d</source>
        <translation>CD-Laufwerk für Gerät %d von %d wird gesucht</translation>
    </message>
    <message>
        <source>The application on Bastyn device %s is compatible, but of a different kind.
Do you want to upgrade from %s to %s?</source>
        <translation>Die Anwendung auf dem Bastyn-Gerät %s ist kompatibel, aber von einer anderen Art.
Möchten Sie von %s auf %s aktualisieren?</translation>
    </message>
    <message>
        <source>The application on the device %s is of a different kind. Will not upgrade from %s to %s.</source>
        <translation>Die Anwendung auf dem Gerät %s ist von einer anderen Art. Es wird nicht von %s auf %s aktualisiert.</translation>
    </message>
    <message>
        <source>Can not determine the application type on Bastyn device %s .
Will not upgrade.</source>
        <translation>Die Art der Anwendung auf dem Bastyn-Gerät %s kann nicht bestimmt werden.
Es wird nicht aktualisiert.</translation>
    </message>
    <message>
        <source>The application on Bastyn device %s, is up to date.
Do you still want to update it anyway?</source>
        <translation>Die Anwendung auf dem Bastyn-Gerät %s ist auf dem neuesten Stand.
Möchten Sie sie trotzdem aktualisieren?</translation>
    </message>
    <message>
        <source>The application on Bastyn device %s, has version %s, newer than the update version.
Upgrade will not be performed for this device.</source>
        <translation>Die Anwendung auf dem Bastyn-Gerät %s hat die Version %s, die neuer ist als die Update-Version.
Für dieses Gerät wird kein Update durchgeführt.</translation>
    </message>
    <message>
        <source>You are attempting to update to a version which has not been evaluated by Common Criteria.  Do you wish to continue?</source>
        <translation>Sie versuchen, auf eine Version zu aktualisieren, die nicht nach Common Criteria evaluiert wurde.  Möchten Sie fortfahren?</translation>
    </message>
    <message>
        <source>Updating applications ...</source>
        <translation>Anwendungen werden aktualisiert ...</translation>
    </message>
    <message>
        <source>Updating application on the device %s</source>
        <translation>Anwendung auf dem Gerät %s wird aktualisiert</translation>
    </message>
    <message>
        <source>Updating application on the device %s
This may take 15 minutes or more.</source>
        <translation>Anwendung auf dem Gerät %s wird aktualisiert
Dies kann 15 Minuten oder länger dauern.</translation>
    </message>
    <message>
        <source>Failed to update application on Bastyn device %s.
Error code returned: 0x%X</source>
        <translation>Die Anwendung auf dem Bastyn-Gerät %s konnte nicht aktualisiert werden.
Zurückgegebener Fehlercode: 0x%X</translation>
    </message>
    <message>
        <source>Some settings on Bastyn device %s were lost when the device was removed during an earlier save,
and were reset:
%s</source>
        <translation>Einige Einstellungen auf dem Bastyn-Gerät %s gingen verloren, als das Gerät während eines früheren Speichervorgangs entfernt wurde,
und wurden zurückgesetzt:
%s</translation>
    </message>
    <message>
        <source>Successfully updated application on Bastyn device(s) %s to version %s.
You need to replug the device(s) for the changes to take effect.</source>
        <translation>Die Anwendung auf den Bastyn-Geräten %s wurde erfolgreich auf Version %s aktualisiert.
Schließen Sie die Geräte erneut an, damit die Änderungen wirksam werden.</translation>
    </message>
    <message>
        <source>TBMH Update Tool</source>
        <translation>TBMH-Update-Programm</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Review</source>
        <translation>Überprüfung</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Fertig stellen</translation>
    </message>
    <message>
        <source>&amp;Next</source>
        <translation>&amp;Weiter</translation>
    </message>
    <message>
        <source>Welcome to the TBMH Updater Tool!


Although it is unlikely updating your device will affect your data, we recommend you backup your data now as a precaution, then continue with the update.

Plug in the device(s) you want to update. Please push &lt;Next&gt; to continue or &lt;Cancel&gt; to exit.</source>
        <translation>Willkommen beim TBMH-Update-Programm!


Auch wenn es unwahrscheinlich ist, dass das Update Ihre Daten beeinträchtigt, empfehlen wir Ihnen, Ihre Daten vorsichtshalber jetzt zu sichern und dann mit dem Update fortzufahren.

Schließen Sie die Geräte an, die Sie aktualisieren möchten. Klicken Sie auf &lt;Weiter&gt;, um fortzufahren, oder auf &lt;Abbrechen&gt;, um das Programm zu beenden.</translation>
    </message>
    <message>
        <source>***Repair mode is on***
</source>
        <translation>***Reparaturmodus ist aktiv***
</translation>
    </message>
    <message>
        <source>Getting a list of connected devices ...</source>
        <translation>Liste der angeschlossenen Geräte wird abgerufen ...</translation>
    </message>
    <message>
        <source>The following Tovarel Bastyn HDD devices are connected to your computer:

%s

Please push &lt;Next&gt; to update the application on these devices to version %s or &lt;Cancel&gt; to exit.</source>
        <translation>Die folgenden Tovarel Bastyn HDD-Geräte sind an Ihren Computer angeschlossen:

%s

Klicken Sie auf &lt;Weiter&gt;, um die Anwendung auf diesen Geräten auf Version %s zu aktualisieren, oder auf &lt;Abbrechen&gt;, um das Programm zu beenden.</translation>
    </message>
    <message>
        <source>No known-updateable devices are connected to the computer


You can plug-in some devices, click &lt;Back&gt; and try again or click &lt;Cancel&gt;</source>
        <translation>Es sind keine aktualisierbaren Geräte an den Computer angeschlossen


Sie können Geräte anschließen, auf &lt;Zurück&gt; klicken und es erneut versuchen, oder auf &lt;Abbrechen&gt; klicken</translation>
    </message>
    <message>
        <source>Checking installed versions ...</source>
        <translation>Installierte Versionen werden geprüft ...</translation>
    </message>
    <message>
        <source>No application was updated.


</source>
        <translation>Es wurde keine Anwendung aktualisiert.


</translation>
    </message>
    <message>
        <source>One application was updated.
Please safely remove the device before using it again.

</source>
        <translation>Eine Anwendung wurde aktualisiert.
Bitte entfernen Sie das Gerät sicher, bevor Sie es wieder verwenden.

</translation>
    </message>
    <message>
        <source>%d applications were updated.
Please safely remove the devices before using them again.

</source>
        <translation>%d Anwendungen wurden aktualisiert.
Bitte entfernen Sie die Geräte sicher, bevor Sie sie wieder verwenden.

</translation>
    </message>
    <message>
        <source>To complete, please press the &lt;Finish&gt; button below.


Thank You,
-Team Tovarel</source>
        <translation>Klicken Sie zum Abschluss unten auf &lt;Fertig stellen&gt;.


Vielen Dank,
-Ihr Tovarel-Team</translation>
    </message>
</context>
<context>
    <name>UpdaterWizardDlg</name>
    <message>
        <source>Tovarel Bastyn HDD Manager - Updater Wizard</source>
        <translation>Tovarel Bastyn HDD Manager - Update-Assistent</translation>
    </message>
    <message>
        <source>TBMH Update Tool</source>
        <translation>TBMH-Update-Programm</translation>
    </message>
    <message>
        <source>Prev</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>UpdaterPageStart</name>
    <message>
        <source>Welcome</source>
        <translation>Willkommen</translation>
    </message>
</context>
<context>
    <name>UpdatePageConfirm</name>
    <message>
        <source>Please wait ...</source>
        <translation>Bitte warten ...</translation>
    </message>
</context>
<context>
    <name>UpdaterPageEnd</name>
    <message>
        <source>Your application was updated successfully!


To complete, please press the &lt;Finish&gt; button below.


Thank You,
-Team Tovarel</source>
        <translation>Ihre Anwendung wurde erfolgreich aktualisiert!


Klicken Sie zum Abschluss unten auf &lt;Fertig stellen&gt;.


Vielen Dank,
-Ihr Tovarel-Team</translation>
    </message>
</context>
<context>
    <name>ProxyOptionsDialog</name>
    <message>
        <source>Proxy Options</source>
        <translation>Proxy-Optionen</translation>
    </message>
    <message>
        <source>We were unable to download important settings required to continue setting up your managed drive. Please choose from an option below</source>
        <translation>Wichtige Einstellungen, die zum Fortsetzen der Einrichtung Ihres verwalteten Laufwerks nötig sind, konnten nicht geladen werden. Bitte wählen Sie eine der folgenden Möglichkeiten</translation>
    </message>
    <message>
        <source>Retry with Proxy</source>
        <translation>Mit Proxy wiederholen</translation>
    </message>
    <message>
        <source>Retry Without proxy</source>
        <translation>Ohne Proxy wiederholen</translation>
    </message>
    <message>
        <source>Close Setup</source>
        <translation>Einrichtung schließen</translation>
    </message>
    <message>
        <source>Connection failed.</source>
        <translation>Verbindung fehlgeschlagen.</translation>
    </message>
</context>
<context>
    <name>SetupPageUserInfo</name>
    <message>
        <source>Set User Info</source>
        <translation>Benutzerinformationen festlegen</translation>
    </message>
    <message>
        <source>Device Name:</source>
        <translation>Gerätename:</translation>
    </message>
    <message>
        <source>Employee ID:</source>
        <translation>Mitarbeiter-ID:</translation>
    </message>
    <message>
        <source>Phone Number:</source>
        <translation>Telefonnummer:</translation>
    </message>
    <message>
        <source>E-mail address:</source>
        <translation>E-Mail-Adresse:</translation>
    </message>
    <message>
        <source>Department:</source>
        <translation>Abteilung:</translation>
    </message>
    <message>
        <source>Comments:</source>
        <translation>Kommentare:</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
</context>
<context>
    <name>ConfigurationPageUserInfo</name>
    <message>
        <source>Set Contact Information</source>
        <translation>Kontaktinformationen festlegen</translation>
    </message>
    <message>
        <source>Device Name:</source>
        <translation>Gerätename:</translation>
    </message>
    <message>
        <source>Employee ID:</source>
        <translation>Mitarbeiter-ID:</translation>
    </message>
    <message>
        <source>Phone Number:</source>
        <translation>Telefonnummer:</translation>
    </message>
    <message>
        <source>E-mail address:</source>
        <translation>E-Mail-Adresse:</translation>
    </message>
    <message>
        <source>Department:</source>
        <translation>Abteilung:</translation>
    </message>
    <message>
        <source>Comments:</source>
        <translation>Kommentare:</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
</context>
<context>
    <name>ConfigurationDlg</name>
    <message>
        <source>Configuration</source>
        <translation>Konfiguration</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>UserInfoDlg</name>
    <message>
        <source>Customer information</source>
        <translation>Kundeninformationen</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Phone Number:</source>
        <translation>Telefonnummer:</translation>
    </message>
    <message>
        <source>E-Mail:</source>
        <translation>E-Mail:</translation>
    </message>
    <message>
        <source>Department:</source>
        <translation>Abteilung:</translation>
    </message>
    <message>
        <source>Comments:</source>
        <translation>Kommentare:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>MTEXT</name>
    <message>
        <source>Could not contact server! Antivirus database will not be updated.</source>
        <translation>Server nicht erreichbar! Die Antivirus-Datenbank wird nicht aktualisiert.</translation>
    </message>
    <message>
        <source>Antivirus scanner initialized successfully!</source>
        <translation>Antivirus-Scanner erfolgreich initialisiert!</translation>
    </message>
    <message>
        <source>Antivirus is currently being updated and the antivirus engine has not yet been initialized.
The scan engine will start once the antivirus definitions have been downloaded.</source>
        <translation>Das Antivirus wird gerade aktualisiert, die Antivirus-Engine ist noch nicht initialisiert.
Die Prüf-Engine startet, sobald die Virendefinitionen heruntergeladen sind.</translation>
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
        <translation>Ein Erkennungs- oder Desinfektions-Plugin hatte einen Systemfehler
(kein Speicher oder Plattenplatz für temporäre Dateien)</translation>
    </message>
    <message>
        <source>Antivirus is already up to date.</source>
        <translation>Das Antivirus ist bereits aktuell.</translation>
    </message>
    <message>
        <source>Antivirus is now up to date.</source>
        <translation>Das Antivirus ist jetzt aktuell.</translation>
    </message>
    <message>
        <source>Antivirus is checking for updates...
(Meanwhile is still active.)</source>
        <translation>Das Antivirus sucht nach Aktualisierungen...
(Es bleibt währenddessen aktiv.)</translation>
    </message>
    <message>
        <source>Antivirus database is downloading.
Antivirus will start once the download is finished.</source>
        <translation>Die Antivirus-Datenbank wird heruntergeladen.
Das Antivirus startet nach dem Download.</translation>
    </message>
    <message>
        <source>Antivirus reported an unknown error.</source>
        <translation>Das Antivirus hat einen unbekannten Fehler gemeldet.</translation>
    </message>
    <message>
        <source>Failed with error code: 0x%X</source>
        <translation>Fehlgeschlagen mit Fehlercode: 0x%X</translation>
    </message>
    <message>
        <source>Your device is full.
Antivirus update could not be performed.
Please free up some space on your device to benefit from the Antivirus features.</source>
        <translation>Ihr Gerät ist voll.
Die Antivirus-Aktualisierung konnte nicht ausgeführt werden.
Bitte schaffen Sie Platz auf dem Gerät, um die Antivirus-Funktionen zu nutzen.</translation>
    </message>
    <message>
        <source>The write protect switch is currently enabled. In order to download the latest antivirus definitions, please change it to the unlock position.</source>
        <translation>Der Schreibschutzschalter ist eingeschaltet. Um die neuesten Virendefinitionen herunterzuladen, stellen Sie ihn bitte auf die entsperrte Position.</translation>
    </message>
    <message>
        <source>The scanner instance cannot be shut down since it is
running active scan or database record enumeration.</source>
        <translation>Die Scanner-Instanz kann nicht beendet werden, da sie
eine Prüfung oder eine Datenbankauflistung ausführt.</translation>
    </message>
    <message>
        <source>DestroyInstance error: SCAN_ERROR_SHAREDMEM_MAPPING</source>
        <translation>DestroyInstance error: SCAN_ERROR_SHAREDMEM_MAPPING</translation>
    </message>
    <message>
        <source>Scan failed on this file!</source>
        <translation>Prüfung dieser Datei fehlgeschlagen!</translation>
    </message>
    <message>
        <source>Disinfection failed on this file!</source>
        <translation>Desinfektion dieser Datei fehlgeschlagen!</translation>
    </message>
    <message>
        <source>Couldn't access the given path!</source>
        <translation>Auf den angegebenen Pfad konnte nicht zugegriffen werden!</translation>
    </message>
    <message>
        <source>The antivirus is busy!
Please wait until the current scan is done and try again!</source>
        <translation>Das Antivirus ist beschäftigt!
Bitte warten Sie, bis die laufende Prüfung beendet ist, und versuchen Sie es erneut!</translation>
    </message>
    <message>
        <source>Info: The scanning was stopped</source>
        <translation>Info: Die Prüfung wurde angehalten</translation>
    </message>
    <message>
        <source>Info: Av internal error. Please report</source>
        <translation>Info: Interner Antivirus-Fehler. Bitte melden</translation>
    </message>
    <message>
        <source>Info: Maximum number of scanned files reached</source>
        <translation>Info: Höchstzahl geprüfter Dateien erreicht</translation>
    </message>
    <message>
        <source>Info: Maximum number of levels inside archive reached</source>
        <translation>Info: Höchste Verschachtelungstiefe im Archiv erreicht</translation>
    </message>
    <message>
        <source>Info: Av reached maximum reserved scan bytes</source>
        <translation>Info: Das Antivirus hat die reservierte Prüfmenge erreicht</translation>
    </message>
    <message>
        <source>Real time scanner missed some disk changes.
It is recommended that you restart the application and make a manual
Antivirus Scan of your security partition.</source>
        <translation>Die Echtzeitprüfung hat einige Änderungen verpasst.
Starten Sie die Anwendung neu und führen Sie eine manuelle
Antivirus-Prüfung der sicheren Partition aus.</translation>
    </message>
    <message>
        <source>Antivirus will be disabled. (Cannot bring virus definitions while application works offline.)</source>
        <translation>Das Antivirus wird deaktiviert. (Ohne Verbindung können keine Virendefinitionen geladen werden.)</translation>
    </message>
    <message>
        <source>Antivirus will be disabled. (Cannot bring virus definitions while updates are disabled.)</source>
        <translation>Das Antivirus wird deaktiviert. (Bei abgeschalteten Aktualisierungen können keine Virendefinitionen geladen werden.)</translation>
    </message>
    <message>
        <source>Antivirus default action failed for object:
%s
Threat: %s</source>
        <translation>Standardaktion des Antivirus fehlgeschlagen für:
%s
Bedrohung: %s</translation>
    </message>
    <message>
        <source>Failed to abort scanning at object:
%s
Threat: %s</source>
        <translation>Abbruch der Prüfung fehlgeschlagen bei:
%s
Bedrohung: %s</translation>
    </message>
    <message>
        <source>Disinfection or deletion failed on path:
%s
Threat: %s</source>
        <translation>Desinfektion oder Löschen fehlgeschlagen:
%s
Bedrohung: %s</translation>
    </message>
    <message>
        <source>Failed to rename
%s
Threat: %s</source>
        <translation>Umbenennen fehlgeschlagen
%s
Bedrohung: %s</translation>
    </message>
    <message>
        <source>Failed to delete
%s
Threat: %s</source>
        <translation>Löschen fehlgeschlagen
%s
Bedrohung: %s</translation>
    </message>
    <message>
        <source>Failed to copy to quarantine
%s
Threat: %s</source>
        <translation>Kopieren in die Quarantäne fehlgeschlagen
%s
Bedrohung: %s</translation>
    </message>
    <message>
        <source>Failed to move to quarantine
%s
Threat: %s</source>
        <translation>Verschieben in die Quarantäne fehlgeschlagen
%s
Bedrohung: %s</translation>
    </message>
    <message>
        <source>Failed to copy and archive to quarantine
%s
Threat: %s</source>
        <translation>Kopieren und Archivieren in die Quarantäne fehlgeschlagen
%s
Bedrohung: %s</translation>
    </message>
    <message>
        <source>Failed to move and archive to quarantine
%s
Threat: %s</source>
        <translation>Verschieben und Archivieren in die Quarantäne fehlgeschlagen
%s
Bedrohung: %s</translation>
    </message>
    <message>
        <source>Disinfection failed on path:
%s
Threat: %s</source>
        <translation>Desinfektion fehlgeschlagen:
%s
Bedrohung: %s</translation>
    </message>
    <message>
        <source>File was disinfected:
%s
Threat: %s</source>
        <translation>Datei wurde desinfiziert:
%s
Bedrohung: %s</translation>
    </message>
    <message>
        <source>Infected file was deleted:
%s
Threat: %s</source>
        <translation>Infizierte Datei wurde gelöscht:
%s
Bedrohung: %s</translation>
    </message>
    <message>
        <source>Infected file was moved:
%s
Threat: %s</source>
        <translation>Infizierte Datei wurde verschoben:
%s
Bedrohung: %s</translation>
    </message>
    <message>
        <source>Move failed for infected file:
%s
Threat: %s</source>
        <translation>Verschieben der infizierten Datei fehlgeschlagen:
%s
Bedrohung: %s</translation>
    </message>
    <message>
        <source>Could not update archive. This file remains infected inside archive:
%s
Threat: %s</source>
        <translation>Archiv konnte nicht aktualisiert werden. Die Datei bleibt im Archiv infiziert:
%s
Bedrohung: %s</translation>
    </message>
    <message>
        <source>Could not scan file because is password protected %s
Threat: %s</source>
        <translation>Datei konnte nicht geprüft werden, da sie kennwortgeschützt ist %s
Bedrohung: %s</translation>
    </message>
    <message>
        <source>Viral status of file is unknown
%s
Threat: %s</source>
        <translation>Virenstatus der Datei ist unbekannt
%s
Bedrohung: %s</translation>
    </message>
    <message>
        <source>Antivirus action failed for object:
%s
Threat: %s</source>
        <translation>Antivirus-Aktion fehlgeschlagen für:
%s
Bedrohung: %s</translation>
    </message>
</context>
<context>
    <name>AntivirusScanInfoDlg</name>
    <message>
        <source>Scan Log</source>
        <translation>Prüfprotokoll</translation>
    </message>
    <message>
        <source>Path:</source>
        <translation>Pfad:</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Threat</source>
        <translation>Bedrohung</translation>
    </message>
    <message>
        <source>Initial state</source>
        <translation>Anfangszustand</translation>
    </message>
    <message>
        <source>Final state</source>
        <translation>Endzustand</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>no action</source>
        <translation>keine Aktion</translation>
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
        <translation>OK</translation>
    </message>
    <message>
        <source>&amp;Scan Device</source>
        <translation>Gerät &amp;prüfen</translation>
    </message>
    <message>
        <source>&amp;Scan Path</source>
        <translation>&amp;Ordner prüfen</translation>
    </message>
    <message>
        <source>&amp;Scan File</source>
        <translation>&amp;Datei prüfen</translation>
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
        <translation>Pfad</translation>
    </message>
    <message>
        <source>Device: </source>
        <translation>Gerät: </translation>
    </message>
    <message>
        <source>Path: </source>
        <translation>Pfad: </translation>
    </message>
    <message>
        <source>File: </source>
        <translation>Datei: </translation>
    </message>
    <message>
        <source>Start Scan</source>
        <translation>Prüfung starten</translation>
    </message>
    <message>
        <source>Resume Scan</source>
        <translation>Prüfung fortsetzen</translation>
    </message>
    <message>
        <source>Pause Scan</source>
        <translation>Prüfung anhalten</translation>
    </message>
    <message>
        <source>Stop Scan</source>
        <translation>Prüfung beenden</translation>
    </message>
    <message>
        <source>Action For Infected Files</source>
        <translation>Aktion für infizierte Dateien</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Disinfect</source>
        <translation>Desinfizieren</translation>
    </message>
    <message>
        <source>Note: Cleaning the infection may take a few minutes on some systems. If clean fails, infected file(s) will be deleted</source>
        <translation>Hinweis: Das Entfernen der Infektion kann auf manchen Systemen einige Minuten dauern. Schlägt es fehl, werden infizierte Dateien gelöscht</translation>
    </message>
    <message>
        <source>Scan Results</source>
        <translation>Prüfergebnisse</translation>
    </message>
    <message>
        <source>Scanned files:</source>
        <translation>Geprüfte Dateien:</translation>
    </message>
    <message>
        <source>Viruses found:</source>
        <translation>Gefundene Viren:</translation>
    </message>
    <message>
        <source>Clean files:</source>
        <translation>Saubere Dateien:</translation>
    </message>
    <message>
        <source>Spyware found:</source>
        <translation>Gefundene Spyware:</translation>
    </message>
    <message>
        <source>Infected files:</source>
        <translation>Infizierte Dateien:</translation>
    </message>
    <message>
        <source>Adwares found:</source>
        <translation>Gefundene Adware:</translation>
    </message>
    <message>
        <source>Files with unknown
 scan status:</source>
        <translation>Dateien mit unbekanntem
 Prüfstatus:</translation>
    </message>
    <message>
        <source>Unknown threats
 found:</source>
        <translation>Unbekannte Bedrohungen
 gefunden:</translation>
    </message>
    <message>
        <source>View Scan Log</source>
        <translation>Prüfprotokoll anzeigen</translation>
    </message>
    <message>
        <source>Pick a Directory:</source>
        <translation>Ordner wählen:</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>Datei öffnen</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Attention!</source>
        <translation>Achtung!</translation>
    </message>
    <message>
        <source>The current scan was successfully paused!</source>
        <translation>Die laufende Prüfung wurde angehalten!</translation>
    </message>
    <message>
        <source>The current scan was successfully resumed!</source>
        <translation>Die laufende Prüfung wurde fortgesetzt!</translation>
    </message>
    <message>
        <source>Scan completed.</source>
        <translation>Prüfung abgeschlossen.</translation>
    </message>
    <message>
        <source>The current scan was successfully stopped!</source>
        <translation>Die laufende Prüfung wurde beendet!</translation>
    </message>
</context>
<context>
    <name>MTEXT</name>
    <message>
        <source>Initializing parameters...</source>
        <translation>Parameter werden initialisiert...</translation>
    </message>
    <message>
        <source>Welcome to your Tovarel drive. If this is the first time you are using this drive, click the New Drive Setup button below.
This option will set a new password on the drive, and any existing data will be irrecoverable.
If this drive was setup previously and should have a password set on it,
please click the Login to Drive button to enter your password.</source>
        <translation>Willkommen bei Ihrem Tovarel-Laufwerk. Wenn Sie dieses Laufwerk zum ersten Mal verwenden, klicken Sie unten auf die Schaltfläche „Neues Laufwerk einrichten“.
Dabei wird ein neues Kennwort für das Laufwerk festgelegt, und alle vorhandenen Daten gehen unwiederbringlich verloren.
Wenn dieses Laufwerk bereits eingerichtet wurde und ein Kennwort haben sollte,
klicken Sie bitte auf die Schaltfläche „Am Laufwerk anmelden“, um Ihr Kennwort einzugeben.</translation>
    </message>
    <message>
        <source>The Setup Wizard did not complete. Your device is not yet configured.
Please try again by running the Tovarel Bastyn HDD Manager application or re-plugging your Tovarel device.</source>
        <translation>Der Einrichtungsassistent wurde nicht abgeschlossen. Ihr Gerät ist noch nicht konfiguriert.
Bitte versuchen Sie es erneut, indem Sie die Anwendung Tovarel Bastyn HDD Manager starten oder Ihr Tovarel-Gerät erneut anschließen.</translation>
    </message>
    <message>
        <source>The drive was removed while its settings were being saved. These settings were reset to their defaults:
%1</source>
        <translation>Das Laufwerk wurde entfernt, während seine Einstellungen gespeichert wurden. Diese Einstellungen wurden auf ihre Standardwerte zurückgesetzt:
%1</translation>
    </message>
    <message>
        <source>Device Control is not running. Application will close now. Please contact your administrator to access this device without Device Control.</source>
        <translation>Device Control wird nicht ausgeführt. Die Anwendung wird jetzt beendet. Bitte wenden Sie sich an Ihren Administrator, um ohne Device Control auf dieses Gerät zuzugreifen.</translation>
    </message>
    <message>
        <source>Timeout reached.</source>
        <translation>Zeitlimit erreicht.</translation>
    </message>
    <message>
        <source>Retrying... Timeout in %1 seconds</source>
        <translation>Neuer Versuch... Zeitlimit in %1 Sekunden</translation>
    </message>
    <message>
        <source>Timeout in %1 seconds</source>
        <translation>Zeitlimit in %1 Sekunden</translation>
    </message>
    <message>
        <source>Initializing USB...</source>
        <translation>USB wird initialisiert...</translation>
    </message>
    <message>
        <source>Searching for USB device...</source>
        <translation>USB-Gerät wird gesucht...</translation>
    </message>
    <message>
        <source>USB initialization failed.</source>
        <translation>Die USB-Initialisierung ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Enumerating USB devices...</source>
        <translation>USB-Geräte werden ermittelt...</translation>
    </message>
    <message>
        <source>Initializing the USB device can take
up to two minutes as a Windows restricted user...</source>
        <translation>Die Initialisierung des USB-Geräts kann als eingeschränkter
Windows-Benutzer bis zu zwei Minuten dauern...</translation>
    </message>
    <message>
        <source>Initializing USB Engine...</source>
        <translation>USB-Engine wird initialisiert...</translation>
    </message>
    <message>
        <source>The USB device timed out. Please try again by restarting the application.</source>
        <translation>Zeitüberschreitung beim USB-Gerät. Bitte starten Sie die Anwendung neu und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Verify that the application was launched from
CD-Rom partition [%1]</source>
        <translation>Überprüfen Sie, ob die Anwendung von der
CD-ROM-Partition [%1] gestartet wurde</translation>
    </message>
    <message>
        <source>Succeeded.</source>
        <translation>Erfolgreich.</translation>
    </message>
    <message>
        <source>This application can only run if is launched from the CD-ROM partition of the USB device.</source>
        <translation>Diese Anwendung kann nur ausgeführt werden, wenn sie von der CD-ROM-Partition des USB-Geräts gestartet wird.</translation>
    </message>
    <message>
        <source>The drive type cannot be determined.</source>
        <translation>Der Laufwerkstyp kann nicht ermittelt werden.</translation>
    </message>
    <message>
        <source>The root path is invalid.</source>
        <translation>Der Stammpfad ist ungültig.</translation>
    </message>
    <message>
        <source>Unrecognized drive type.</source>
        <translation>Unbekannter Laufwerkstyp.</translation>
    </message>
    <message>
        <source>The application failed to determine if letter %1 belongs to a CD-ROM drive.
Please make sure that this drive letter is still available, and then restart the application.</source>
        <translation>Die Anwendung konnte nicht feststellen, ob der Buchstabe %1 zu einem CD-ROM-Laufwerk gehört.
Bitte stellen Sie sicher, dass dieser Laufwerksbuchstabe noch verfügbar ist, und starten Sie die Anwendung dann neu.</translation>
    </message>
    <message>
        <source>USB enumeration succeeded.</source>
        <translation>USB-Ermittlung erfolgreich.</translation>
    </message>
    <message>
        <source>Device is not ready yet</source>
        <translation>Das Gerät ist noch nicht bereit</translation>
    </message>
    <message>
        <source>Device was not found in enumeration.</source>
        <translation>Das Gerät wurde bei der Ermittlung nicht gefunden.</translation>
    </message>
    <message>
        <source>USB enumeration unfinished.</source>
        <translation>USB-Ermittlung nicht abgeschlossen.</translation>
    </message>
    <message>
        <source>Refreshing USB device list...</source>
        <translation>Liste der USB-Geräte wird aktualisiert...</translation>
    </message>
    <message>
        <source>Waiting for Windows hardware changes...</source>
        <translation>Warten auf Hardwareänderungen von Windows...</translation>
    </message>
    <message>
        <source>Please close the application before unplugging by using the Unmount Tovarel Bastyn HDD option in the system tray.
Otherwise you risk data loss or corruption.</source>
        <translation>Bitte beenden Sie die Anwendung vor dem Abziehen über die Option „Tovarel Bastyn HDD trennen“ im Infobereich.
Andernfalls riskieren Sie Datenverlust oder beschädigte Daten.</translation>
    </message>
    <message>
        <source>Saving language settings ...</source>
        <translation>Spracheinstellungen werden gespeichert ...</translation>
    </message>
    <message>
        <source>Contacting the live update server...</source>
        <translation>Verbindung zum Live-Update-Server wird hergestellt...</translation>
    </message>
    <message>
        <source>Could not contact the live update server</source>
        <translation>Der Live-Update-Server konnte nicht erreicht werden</translation>
    </message>
    <message>
        <source>You have the latest version available.</source>
        <translation>Sie verwenden bereits die neueste Version.</translation>
    </message>
    <message>
        <source>There is a new version of the application available for download: %1.
Do you want to upgrade to this version?</source>
        <translation>Eine neue Version der Anwendung steht zum Herunterladen bereit: %1.
Möchten Sie auf diese Version aktualisieren?</translation>
    </message>
    <message>
        <source>Downloading the update...</source>
        <translation>Das Update wird heruntergeladen...</translation>
    </message>
    <message>
        <source>Failed to download the update.</source>
        <translation>Das Update konnte nicht heruntergeladen werden.</translation>
    </message>
    <message>
        <source>The new version of the application was downloaded locally. The current application will close itself now, and the upgrade process will be launched.</source>
        <translation>Die neue Version der Anwendung wurde lokal heruntergeladen. Die aktuelle Anwendung wird jetzt beendet, und die Aktualisierung wird gestartet.</translation>
    </message>
    <message>
        <source>An error occurred when trying to launch the upgrade process</source>
        <translation>Beim Starten der Aktualisierung ist ein Fehler aufgetreten</translation>
    </message>
    <message>
        <source>Data was successfully erased. Tovarel Bastyn HDD Manager will now close itself.</source>
        <translation>Die Daten wurden erfolgreich gelöscht. Tovarel Bastyn HDD Manager wird jetzt beendet.</translation>
    </message>
    <message>
        <source>&amp;Explore Security Drive (%1)</source>
        <translation>Sicherheitslaufwerk &amp;anzeigen (%1)</translation>
    </message>
    <message>
        <source>&amp;Security Settings...</source>
        <translation>&amp;Sicherheitseinstellungen...</translation>
    </message>
    <message>
        <source>Check for Updates...</source>
        <translation>Nach Updates suchen...</translation>
    </message>
    <message>
        <source>&amp;Quick Start Guide</source>
        <translation>&amp;Kurzanleitung</translation>
    </message>
    <message>
        <source>Bastyn User &amp;Manual</source>
        <translation>Bastyn-Benutzer&amp;handbuch</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber</translation>
    </message>
    <message>
        <source>&amp;Unmount Tovarel Bastyn HDD</source>
        <translation>Tovarel Bastyn HDD &amp;trennen</translation>
    </message>
    <message>
        <source>Connection Settings</source>
        <translation>Verbindungseinstellungen</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>S&amp;prache</translation>
    </message>
    <message>
        <source>The proxy address, user name and password cannot contain the character &quot;|&quot;. The connection settings were not saved.</source>
        <translation>Proxyadresse, Benutzername und Kennwort dürfen das Zeichen &quot;|&quot; nicht enthalten. Die Verbindungseinstellungen wurden nicht gespeichert.</translation>
    </message>
    <message>
        <source>The Tovarel Bastyn HDD Manager application was not closed properly last time.
This can happen when you unplug the device without first unmounting the secure drive.
Please close the application before unplugging by using the Unmount Tovarel Bastyn HDD option in the task bar.
Otherwise you risk data loss or corruption.</source>
        <translation>Die Anwendung Tovarel Bastyn HDD Manager wurde beim letzten Mal nicht ordnungsgemäß beendet.
Das kann passieren, wenn Sie das Gerät abziehen, ohne vorher das sichere Laufwerk zu trennen.
Bitte beenden Sie die Anwendung vor dem Abziehen über die Option „Tovarel Bastyn HDD trennen“ in der Taskleiste.
Andernfalls riskieren Sie Datenverlust oder beschädigte Daten.</translation>
    </message>
    <message>
        <source>%1
(Original cause:
%2)</source>
        <translation>%1
(Ursprüngliche Ursache:
%2)</translation>
    </message>
    <message>
        <source>Failed to deny access to the secure partition.
Some applications are still accessing the device, please close them.

Do you want to force access denial to the secure partition? (Not recommended).</source>
        <translation>Der Zugriff auf die sichere Partition konnte nicht gesperrt werden.
Einige Anwendungen greifen noch auf das Gerät zu, bitte schließen Sie diese.

Möchten Sie den Zugriff auf die sichere Partition erzwungen sperren? (Nicht empfohlen).</translation>
    </message>
    <message>
        <source>Failed to force deny access to the secure partition.
Some applications are still accessing the device, please close them.</source>
        <translation>Der Zugriff auf die sichere Partition konnte auch erzwungen nicht gesperrt werden.
Einige Anwendungen greifen noch auf das Gerät zu, bitte schließen Sie diese.</translation>
    </message>
</context>
</TS>
