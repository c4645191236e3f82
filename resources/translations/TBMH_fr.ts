<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>MTEXT</name>
    <message>
        <source>The application cannot communicate with the TRMC Server and will now close.</source>
        <translation>L'application ne peut pas communiquer avec le serveur TRMC et va maintenant se fermer.</translation>
    </message>
    <message>
        <source>Your device is registered with TRMC, but has not been provisioned.
Please contact your admin for manually provisioning your drive.</source>
        <translation>Votre appareil est enregistré auprès de TRMC, mais n'a pas encore été configuré.
Veuillez contacter votre administrateur pour configurer manuellement votre disque.</translation>
    </message>
    <message>
        <source>Failed to register device. Error code: 0x%08X .</source>
        <translation>Échec de l'enregistrement de l'appareil. Code d'erreur : 0x%08X .</translation>
    </message>
    <message>
        <source>Current cloud managed device was not found in server database. Please contact Tovarel support</source>
        <translation>L'appareil géré dans le cloud est introuvable dans la base de données du serveur. Veuillez contacter l'assistance Tovarel</translation>
    </message>
    <message>
        <source>Antivirus</source>
        <translation>Antivirus</translation>
    </message>
    <message>
        <source>Enable real-time scanning</source>
        <translation>Activer l'analyse en temps réel</translation>
    </message>
    <message>
        <source>Disable real-time scanning</source>
        <translation>Désactiver l'analyse en temps réel</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>Antivirus scan is still in progress and will be stopped.</source>
        <translation>L&apos;analyse antivirus est toujours en cours et va être arrêtée.</translation>
    </message>
    <message>
        <source>Real Time Scanning has been enabled
on the drive letter &apos;%s&apos;</source>
        <translation>L&apos;analyse en temps réel a été activée
sur le lecteur &apos;%s&apos;</translation>
    </message>
    <message>
        <source>UDW: Success</source>
        <translation>UDW : Succès</translation>
    </message>
    <message>
        <source>Device reported an error.</source>
        <translation>Le périphérique a signalé une erreur.</translation>
    </message>
    <message>
        <source>UDW: Operation failed.</source>
        <translation>UDW : L&apos;opération a échoué.</translation>
    </message>
    <message>
        <source>UDW: Failed to initialize DeviceSDK.</source>
        <translation>UDW : Impossible d&apos;initialiser DeviceSDK.</translation>
    </message>
    <message>
        <source>UDW: Unit failed.</source>
        <translation>UDW : Échec de l&apos;unité.</translation>
    </message>
    <message>
        <source>Timeout while waiting for the device.</source>
        <translation>Délai dépassé en attendant le périphérique.</translation>
    </message>
    <message>
        <source>UDW: Failed to select active device.</source>
        <translation>UDW : Impossible de sélectionner le périphérique actif.</translation>
    </message>
    <message>
        <source>UDW: Device enumeration failed.</source>
        <translation>UDW : L&apos;énumération des périphériques a échoué.</translation>
    </message>
    <message>
        <source>UDW: Formatting device failed.</source>
        <translation>UDW : Le formatage du périphérique a échoué.</translation>
    </message>
    <message>
        <source>UDW: Failed to change user password.</source>
        <translation>UDW : Impossible de modifier le mot de passe utilisateur.</translation>
    </message>
    <message>
        <source>UDW: Failed to change administrative password.</source>
        <translation>UDW : Impossible de modifier le mot de passe administrateur.</translation>
    </message>
    <message>
        <source>UDW: Login failed.</source>
        <translation>UDW : Échec de la connexion.</translation>
    </message>
    <message>
        <source>UDW: Logout failed.</source>
        <translation>UDW : Échec de la déconnexion.</translation>
    </message>
    <message>
        <source>UDW: Failed to change user password</source>
        <translation>UDW : Impossible de modifier le mot de passe utilisateur</translation>
    </message>
    <message>
        <source>UDW: Failed to reset device.</source>
        <translation>UDW : Impossible de réinitialiser le périphérique.</translation>
    </message>
    <message>
        <source>UDW: Failed to write into hidden area</source>
        <translation>UDW : Échec de l&apos;écriture dans la zone cachée</translation>
    </message>
    <message>
        <source>UDW: Failed to read from hidden area</source>
        <translation>UDW : Échec de la lecture de la zone cachée</translation>
    </message>
    <message>
        <source>UDW: Device not found.</source>
        <translation>UDW : Périphérique introuvable.</translation>
    </message>
    <message>
        <source>UDW: Security partition not found.</source>
        <translation>UDW : Partition sécurisée introuvable.</translation>
    </message>
    <message>
        <source>UDW: CD partition not found.</source>
        <translation>UDW : Partition CD introuvable.</translation>
    </message>
    <message>
        <source>UDW: Wrong Password.</source>
        <translation>UDW : Mot de passe incorrect.</translation>
    </message>
    <message>
        <source>UDW: Input password too short.</source>
        <translation>UDW : Le mot de passe saisi est trop court.</translation>
    </message>
    <message>
        <source>UDW: Input password too long.</source>
        <translation>UDW : Le mot de passe saisi est trop long.</translation>
    </message>
    <message>
        <source>UDW: Exceeded number of attempts.</source>
        <translation>UDW : Nombre de tentatives dépassé.</translation>
    </message>
    <message>
        <source>UDW: Device is in use by another application.</source>
        <translation>UDW : Le périphérique est utilisé par une autre application.</translation>
    </message>
    <message>
        <source>UDW: New password must differ from the old password.</source>
        <translation>UDW : Le nouveau mot de passe doit être différent de l&apos;ancien.</translation>
    </message>
    <message>
        <source>UDW: Function not implemented.</source>
        <translation>UDW : Fonction non implémentée.</translation>
    </message>
    <message>
        <source>UDW: Operation canceled.</source>
        <translation>UDW : Opération annulée.</translation>
    </message>
    <message>
        <source>UDW: Please assure yourself that the switch button on the device is not on the &apos;Lock&apos; position</source>
        <translation>UDW : Veuillez vérifier que le commutateur du périphérique n&apos;est pas en position &apos;Lock&apos;</translation>
    </message>
    <message>
        <source>UDW: Undocumented error.</source>
        <translation>UDW : Erreur non documentée.</translation>
    </message>
    <message>
        <source>Unspecified error occurred.</source>
        <translation>Une erreur non spécifiée s&apos;est produite.</translation>
    </message>
    <message>
        <source>Undocumented error 0x%08X occurred.</source>
        <translation>L&apos;erreur non documentée 0x%08X s&apos;est produite.</translation>
    </message>
    <message>
        <source>File already exists.</source>
        <translation>Le fichier existe déjà.</translation>
    </message>
    <message>
        <source>There is not enough space to continue the operation.</source>
        <translation>L&apos;espace est insuffisant pour poursuivre l&apos;opération.</translation>
    </message>
    <message>
        <source>Encrypted file system on the device has been tampered with.</source>
        <translation>Le système de fichiers chiffré du périphérique a été altéré.</translation>
    </message>
    <message>
        <source>Failed to write to file stream.</source>
        <translation>Échec de l&apos;écriture dans le flux de fichier.</translation>
    </message>
    <message>
        <source>Failed to read from file stream.</source>
        <translation>Échec de la lecture du flux de fichier.</translation>
    </message>
    <message>
        <source>Failed to write into secure stream.</source>
        <translation>Échec de l&apos;écriture dans le flux sécurisé.</translation>
    </message>
    <message>
        <source>Failed to read from secure stream.</source>
        <translation>Échec de la lecture du flux sécurisé.</translation>
    </message>
    <message>
        <source>Invalid file or directory name.</source>
        <translation>Nom de fichier ou de dossier non valide.</translation>
    </message>
    <message>
        <source>Parameter is out of range</source>
        <translation>Paramètre hors limites</translation>
    </message>
    <message>
        <source>Property bag not yet initialized</source>
        <translation>Magasin de paramètres pas encore initialisé</translation>
    </message>
    <message>
        <source>Property not set</source>
        <translation>Propriété non définie</translation>
    </message>
    <message>
        <source>Encrypted file was opened as read-only.</source>
        <translation>Le fichier chiffré a été ouvert en lecture seule.</translation>
    </message>
    <message>
        <source>Failed to read an application property.</source>
        <translation>Impossible de lire une propriété de l&apos;application.</translation>
    </message>
    <message>
        <source>Failed to write an application property.</source>
        <translation>Impossible d&apos;écrire une propriété de l&apos;application.</translation>
    </message>
    <message>
        <source>Failed to set a new password. Some other applications may be accessing the device. Please close them and try again.</source>
        <translation>Impossible de définir le nouveau mot de passe. D&apos;autres applications accèdent peut-être au périphérique. Fermez-les et réessayez.</translation>
    </message>
    <message>
        <source>Tovarel Bastyn HDD Manager can not continue until the Write Protect Switch is disabled. Please move the switch to the disable position and retry.</source>
        <translation>Tovarel Bastyn HDD Manager ne peut pas continuer tant que le commutateur de protection en écriture est activé. Placez le commutateur en position désactivée et réessayez.</translation>
    </message>
    <message>
        <source>The device has not connected to the server in a long time. The data has been erased.</source>
        <translation>Le périphérique ne s&apos;est pas connecté au serveur depuis longtemps. Les données ont été effacées.</translation>
    </message>
    <message>
        <source>Unexpected OSS status.</source>
        <translation>État OSS inattendu.</translation>
    </message>
    <message>
        <source>Failed to initialize certificate data.</source>
        <translation>Impossible d&apos;initialiser les données du certificat.</translation>
    </message>
    <message>
        <source>Failed to convert certificate.</source>
        <translation>Impossible de convertir le certificat.</translation>
    </message>
    <message>
        <source>Device is disabled. Please contact the device administrator.</source>
        <translation>Le périphérique est désactivé. Veuillez contacter l&apos;administrateur du périphérique.</translation>
    </message>
    <message>
        <source>Property is too big.</source>
        <translation>La propriété est trop grande.</translation>
    </message>
    <message>
        <source>CURL error</source>
        <translation>Erreur CURL</translation>
    </message>
    <message>
        <source>HTTP error</source>
        <translation>Erreur HTTP</translation>
    </message>
    <message>
        <source>Response is not in XML format</source>
        <translation>La réponse n&apos;est pas au format XML</translation>
    </message>
    <message>
        <source>Empty XML</source>
        <translation>XML vide</translation>
    </message>
    <message>
        <source>Fault in SOAP response</source>
        <translation>Erreur dans la réponse SOAP</translation>
    </message>
    <message>
        <source>Password is empty or does not match</source>
        <translation>Le mot de passe est vide ou ne correspond pas</translation>
    </message>
    <message>
        <source>Buffer size must be multiple of block size.</source>
        <translation>La taille du tampon doit être un multiple de la taille de bloc.</translation>
    </message>
    <message>
        <source>Failed to initialize crypt api.</source>
        <translation>Impossible d&apos;initialiser l&apos;interface de chiffrement.</translation>
    </message>
    <message>
        <source>Encryption algorithm is not the same as decryption algorithm.</source>
        <translation>L&apos;algorithme de chiffrement diffère de l&apos;algorithme de déchiffrement.</translation>
    </message>
    <message>
        <source>Buffer is too small</source>
        <translation>Le tampon est trop petit</translation>
    </message>
    <message>
        <source>Encryption is not initialized</source>
        <translation>Le chiffrement n&apos;est pas initialisé</translation>
    </message>
    <message>
        <source>Decryption is not initialized</source>
        <translation>Le déchiffrement n&apos;est pas initialisé</translation>
    </message>
    <message>
        <source>Input data is not authentic</source>
        <translation>Les données d&apos;entrée ne sont pas authentiques</translation>
    </message>
    <message>
        <source>Password is too short</source>
        <translation>Le mot de passe est trop court</translation>
    </message>
    <message>
        <source>Password is too long</source>
        <translation>Le mot de passe est trop long</translation>
    </message>
    <message>
        <source>Encryption initialization failed.</source>
        <translation>L&apos;initialisation du chiffrement a échoué.</translation>
    </message>
    <message>
        <source>Failed to save encryption parameters.</source>
        <translation>Impossible d&apos;enregistrer les paramètres de chiffrement.</translation>
    </message>
    <message>
        <source>Invalid encrypted file header.</source>
        <translation>En-tête de fichier chiffré non valide.</translation>
    </message>
    <message>
        <source>Failed to read file.</source>
        <translation>Impossible de lire le fichier.</translation>
    </message>
    <message>
        <source>Stream is not initialized</source>
        <translation>Le flux n&apos;est pas initialisé</translation>
    </message>
    <message>
        <source>Failed to read from stream</source>
        <translation>Échec de la lecture du flux</translation>
    </message>
    <message>
        <source>The security database from the device is in a older format that the current application cannot understand.
Please contact your administrator.</source>
        <translation>La base de données de sécurité du périphérique est dans un format plus ancien que l&apos;application actuelle ne comprend pas.
Veuillez contacter votre administrateur.</translation>
    </message>
    <message>
        <source>The security database from the device is in an newer format that the current application cannot understand.
Please contact your administrator for an upgrade.</source>
        <translation>La base de données de sécurité du périphérique est dans un format plus récent que l&apos;application actuelle ne comprend pas.
Veuillez contacter votre administrateur pour une mise à niveau.</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Mettre à jour</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Plus tard</translation>
    </message>
    <message>
        <source>New Drive Setup</source>
        <translation>Configuration d'un nouveau lecteur</translation>
    </message>
    <message>
        <source>Login to Drive</source>
        <translation>Se connecter au lecteur</translation>
    </message>
    <message>
        <source>Please wait ...</source>
        <translation>Veuillez patienter ...</translation>
    </message>
    <message>
        <source>Setting up your Tovarel device...</source>
        <translation>Configuration de votre appareil Tovarel...</translation>
    </message>
    <message>
        <source>Canceling...</source>
        <translation>Annulation...</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Failed to load DW library</source>
        <translation>Impossible de charger la bibliothèque DW</translation>
    </message>
    <message>
        <source>Validating Device Security. Please Wait...</source>
        <translation>Vérification de la sécurité de l&apos;appareil. Veuillez patienter...</translation>
    </message>
    <message>
        <source>Set configuration (property %1)...</source>
        <translation>Définition de la configuration (propriété %1)...</translation>
    </message>
    <message>
        <source>Tovarel Bastyn HDD Manager</source>
        <translation>Tovarel Bastyn HDD Manager</translation>
    </message>
    <message>
        <source>Switching partitions...</source>
        <translation>Changement de partition...</translation>
    </message>
    <message>
        <source>Mounting secure partition...</source>
        <translation>Montage de la partition sécurisée...</translation>
    </message>
    <message>
        <source>Unmounting secure partition...</source>
        <translation>Démontage de la partition sécurisée...</translation>
    </message>
    <message>
        <source>Failed to properly close the secure partition.
Please unplug and replug the device.</source>
        <translation>Impossible de fermer correctement la partition sécurisée.
Veuillez débrancher puis rebrancher le périphérique.</translation>
    </message>
    <message>
        <source>Configuring your device ...</source>
        <translation>Configuration de votre périphérique ...</translation>
    </message>
    <message>
        <source>Deleting security parameters...</source>
        <translation>Suppression des paramètres de sécurité...</translation>
    </message>
    <message>
        <source>Deleting Properties...</source>
        <translation>Suppression des propriétés...</translation>
    </message>
    <message>
        <source>Saving security parameters...</source>
        <translation>Enregistrement des paramètres de sécurité...</translation>
    </message>
    <message>
        <source>Unable to connect to the server. Does this system require a connection through a proxy?</source>
        <translation>Impossible de se connecter au serveur. Ce système nécessite-t-il une connexion par un proxy ?</translation>
    </message>
    <message>
        <source>Device is trying to receive a file from TRMC server but there is not enough available space.
File size: %d Mb</source>
        <translation>L'appareil tente de recevoir un fichier du serveur TRMC, mais l'espace disponible est insuffisant.
Taille du fichier : %d Mo</translation>
    </message>
    <message>
        <source>Receiving file from TRMC Server: %d Mb Remaining</source>
        <translation>Réception du fichier depuis le serveur TRMC : %d Mo restants</translation>
    </message>
    <message>
        <source>Receiving file from TRMC Server</source>
        <translation>Réception du fichier depuis le serveur TRMC</translation>
    </message>
    <message>
        <source>Your device was enabled from the server. You may use it again.</source>
        <translation>Votre périphérique a été réactivé depuis le serveur. Vous pouvez de nouveau l&apos;utiliser.</translation>
    </message>
    <message>
        <source>This device was reported as stolen!
</source>
        <translation>Ce périphérique a été signalé comme volé !
</translation>
    </message>
    <message>
        <source>All password information, and data have all been deleted.
</source>
        <translation>Toutes les informations de mot de passe et toutes les données ont été supprimées.
</translation>
    </message>
    <message>
        <source>Your device is currently disabled.
</source>
        <translation>Votre périphérique est actuellement désactivé.
</translation>
    </message>
    <message>
        <source>Downloading update...</source>
        <translation>Téléchargement de la mise à jour...</translation>
    </message>
    <message>
        <source>Extracting files...</source>
        <translation>Extraction des fichiers...</translation>
    </message>
    <message>
        <source>Extracting files: %d %% completed</source>
        <translation>Extraction des fichiers : %d %% terminé</translation>
    </message>
    <message>
        <source>You have just received those files:
</source>
        <translation>Vous venez de recevoir ces fichiers :
</translation>
    </message>
    <message>
        <source>There is not enough space to complete a file push operation.</source>
        <translation>L&apos;espace est insuffisant pour terminer la réception du fichier.</translation>
    </message>
    <message>
        <source>The file received from TRMC Server could not be unpacked. It may be damaged or not be a ZIP archive.</source>
        <translation>Le fichier reçu du serveur TRMC n&apos;a pas pu être décompressé. Il est peut-être endommagé ou n&apos;est pas une archive ZIP.</translation>
    </message>
    <message>
        <source>New file received from TRMC server. There is not enough space available for extraction, please extract it locally.
File location: %s</source>
        <translation>Nouveau fichier reçu du serveur TRMC. L&apos;espace disponible est insuffisant pour l&apos;extraction ; veuillez l&apos;extraire localement.
Emplacement du fichier : %s</translation>
    </message>
    <message>
        <source>The proxy settings hold characters that cannot be read.</source>
        <translation>Les paramètres du proxy contiennent des caractères illisibles.</translation>
    </message>
    <message>
        <source>The proxy address and user name cannot contain the character &quot;|&quot;.</source>
        <translation>L'adresse du proxy et le nom d'utilisateur ne peuvent pas contenir le caractère « | ».</translation>
    </message>
    <message>
        <source>The proxy settings can only hold Western European (Latin-1) characters.</source>
        <translation>Les paramètres du proxy ne peuvent contenir que des caractères d'Europe occidentale (Latin-1).</translation>
    </message>
    <message>
        <source>The proxy settings are too long: address, user name and password together can hold about 180 characters.</source>
        <translation>Les paramètres du proxy sont trop longs : l'adresse, le nom d'utilisateur et le mot de passe peuvent contenir ensemble environ 180 caractères.</translation>
    </message>
    <message>
        <source>Your security parameters are configured successfully!


To complete the setup wizard and begin using your Tovarel Bastyn HDD, please press the &lt;Finish&gt; button below.


Thank You,
-Team Tovarel</source>
        <translation>Vos paramètres de sécurité ont été configurés avec succès !


Pour terminer l&apos;assistant de configuration et commencer à utiliser votre Tovarel Bastyn HDD, veuillez cliquer sur le bouton &lt;Terminer&gt; ci-dessous.


Merci,
-L&apos;équipe Tovarel</translation>
    </message>
    <message>
        <source>Registering the device...</source>
        <translation>Enregistrement du périphérique...</translation>
    </message>
    <message>
        <source>TRMC Cloud</source>
        <translation>TRMC Cloud</translation>
    </message>
    <message>
        <source>Do you want to enable TRMC Cloud?</source>
        <translation>Voulez-vous activer TRMC Cloud ?</translation>
    </message>
    <message>
        <source>Enable TRMC Cloud</source>
        <translation>Activer TRMC Cloud</translation>
    </message>
    <message>
        <source>Disable TRMC Cloud</source>
        <translation>Désactiver TRMC Cloud</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
    <message>
        <source>Enter TRMC Cloud Account ID: </source>
        <translation>Saisissez l&apos;ID de compte TRMC Cloud : </translation>
    </message>
    <message>
        <source>Register</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Unique TRMC Cloud Account IDs are assigned to organizations 
to manage devices from one corporate account. 
Please contact your Admin for your TRMC Cloud Account ID, 
if they have one. </source>
        <translation>Des ID de compte TRMC Cloud uniques sont attribués aux organisations 
pour gérer les périphériques depuis un compte d&apos;entreprise. 
Veuillez demander votre ID de compte TRMC Cloud à votre administrateur, 
s&apos;il en existe un. </translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Tovarel Remote Management Console - Cloud (TRMC Cloud) allows for subscription based remote management of Tovarel Bastyn HDD Manager. TRMC Cloud allows for device administrators to securely manage remote devices from anywhere in the world.</source>
        <translation>Tovarel Remote Management Console - Cloud (TRMC Cloud) permet la gestion à distance par abonnement de Tovarel Bastyn HDD Manager. TRMC Cloud permet aux administrateurs de gérer en toute sécurité des périphériques distants depuis n&apos;importe où dans le monde.</translation>
    </message>
    <message>
        <source>Failed to save user options.</source>
        <translation>Impossible d&apos;enregistrer les options utilisateur.</translation>
    </message>
    <message>
        <source>The password contains a character that cannot be used in a password. Please use other characters.</source>
        <translation>Le mot de passe contient un caractère qui ne peut pas être utilisé dans un mot de passe. Veuillez utiliser d&apos;autres caractères.</translation>
    </message>
    <message>
        <source>Set Password</source>
        <translation>Définir le mot de passe</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Mot de passe :</translation>
    </message>
    <message>
        <source>Confirm Password:</source>
        <translation>Confirmer le mot de passe :</translation>
    </message>
    <message>
        <source>&amp;Apply</source>
        <translation>&amp;Appliquer</translation>
    </message>
    <message>
        <source>Password Info</source>
        <translation>Informations sur le mot de passe</translation>
    </message>
    <message>
        <source>Passwords match</source>
        <translation>Les mots de passe correspondent</translation>
    </message>
    <message>
        <source>%d characters</source>
        <translation>%d caractères</translation>
    </message>
    <message>
        <source>%d uppercase letters </source>
        <translation>%d lettres majuscules </translation>
    </message>
    <message>
        <source>%d lowercase letters</source>
        <translation>%d lettres minuscules</translation>
    </message>
    <message>
        <source>%d numerals</source>
        <translation>%d chiffres</translation>
    </message>
    <message>
        <source>%d special characters</source>
        <translation>%d caractères spéciaux</translation>
    </message>
    <message>
        <source>Welcome to the Tovarel Bastyn HDD Manager!</source>
        <translation>Bienvenue dans Tovarel Bastyn HDD Manager !</translation>
    </message>
    <message>
        <source>To configure your device, please follow the menus and directions. You will be required to set a password.</source>
        <translation>Pour configurer votre périphérique, veuillez suivre les menus et les instructions. Vous devrez définir un mot de passe.</translation>
    </message>
    <message>
        <source>Please press the &lt;Next&gt; button to continue.</source>
        <translation>Veuillez cliquer sur le bouton &lt;Suivant&gt; pour continuer.</translation>
    </message>
    <message>
        <source>If you have trouble configuring your device, please press the &lt;Reset&gt; button at the bottom left to reset your drive to factory default.</source>
        <translation>Si vous rencontrez des difficultés pour configurer votre périphérique, cliquez sur le bouton &lt;Réinitialiser&gt; en bas à gauche pour rétablir les paramètres d&apos;usine de votre disque.</translation>
    </message>
    <message>
        <source>The %1 field is too long or holds characters that cannot be stored on the device.</source>
        <translation>Le champ %1 est trop long ou contient des caractères qui ne peuvent pas être enregistrés sur le périphérique.</translation>
    </message>
    <message>
        <source>Data was successfully saved</source>
        <translation>Les données ont été enregistrées avec succès</translation>
    </message>
    <message>
        <source>Error saving data</source>
        <translation>Erreur lors de l&apos;enregistrement des données</translation>
    </message>
    <message>
        <source>Tovarel Bastyn HDD Manager - Setup Wizard</source>
        <translation>Tovarel Bastyn HDD Manager - Assistant de configuration</translation>
    </message>
    <message>
        <source>Setup Wizard</source>
        <translation>Assistant de configuration</translation>
    </message>
    <message>
        <source>Initializing Wizard...</source>
        <translation>Initialisation de l&apos;assistant...</translation>
    </message>
    <message>
        <source>Requesting TRMC information...</source>
        <translation>Demande des informations TRMC...</translation>
    </message>
    <message>
        <source>Your device is not registered with TRMC. Do you want to continue?</source>
        <translation>Votre périphérique n&apos;est pas enregistré auprès de TRMC. Voulez-vous continuer ?</translation>
    </message>
    <message>
        <source>Your password information and all your data will be permanently erased!
Are you sure you want to reset the device?</source>
        <translation>Les informations de votre mot de passe et toutes vos données seront définitivement effacées !
Voulez-vous vraiment réinitialiser le périphérique ?</translation>
    </message>
    <message>
        <source>Failed to erase security info. Please restart and try again.</source>
        <translation>Impossible d&apos;effacer les informations de sécurité. Veuillez redémarrer et réessayer.</translation>
    </message>
    <message>
        <source>Data was successfully erased.</source>
        <translation>Les données ont été effacées avec succès.</translation>
    </message>
    <message>
        <source>Your device is not configured yet, please contact your admin.</source>
        <translation>Votre périphérique n&apos;est pas encore configuré, veuillez contacter votre administrateur.</translation>
    </message>
    <message>
        <source>Access is forbidden on current host. Application will close itself now.</source>
        <translation>L&apos;accès est interdit sur cet ordinateur. L&apos;application va maintenant se fermer.</translation>
    </message>
    <message>
        <source>Per your administrative settings, this drive requires an active Internet connection.
Please relaunch the application once a connection to the Internet is available.</source>
        <translation>Selon vos paramètres d&apos;administration, ce disque nécessite une connexion Internet active.
Veuillez relancer l&apos;application lorsqu&apos;une connexion Internet sera disponible.</translation>
    </message>
    <message>
        <source>We were unable to download important settings required to continue setup for this managed drive.
Please make sure you have a working internet connection and retry setup.</source>
        <translation>Impossible de télécharger des paramètres importants nécessaires à la configuration de ce disque géré.
Vérifiez que votre connexion Internet fonctionne et relancez la configuration.</translation>
    </message>
    <message>
        <source>You are not authorized to use this device. Please contact your administrator.
Tovarel Bastyn HDD Manager will now close.</source>
        <translation>Vous n&apos;êtes pas autorisé à utiliser ce périphérique. Veuillez contacter votre administrateur.
Tovarel Bastyn HDD Manager va maintenant se fermer.</translation>
    </message>
    <message>
        <source>Your device is not yet configured. Are you sure you want to cancel the Setup Wizard?</source>
        <translation>Votre périphérique n&apos;est pas encore configuré. Voulez-vous vraiment annuler l&apos;assistant de configuration ?</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>Prev</source>
        <translation>Précédent</translation>
    </message>
    <message>
        <source>The Device Name is a required field.</source>
        <translation>Le nom du périphérique est un champ obligatoire.</translation>
    </message>
    <message>
        <source>The Phone number is a required field.</source>
        <translation>Le numéro de téléphone est un champ obligatoire.</translation>
    </message>
    <message>
        <source>The Email is a required field.</source>
        <translation>L&apos;adresse e-mail est un champ obligatoire.</translation>
    </message>
    <message>
        <source>The Email field is not a valid e-mail address.</source>
        <translation>Le champ E-mail ne contient pas une adresse e-mail valide.</translation>
    </message>
    <message>
        <source>Contact Info</source>
        <translation>Coordonnées</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Mot de passe</translation>
    </message>
    <message>
        <source>Device Name:</source>
        <translation>Nom du périphérique :</translation>
    </message>
    <message>
        <source>Employee ID:</source>
        <translation>ID d&apos;employé :</translation>
    </message>
    <message>
        <source>Phone Number:</source>
        <translation>Numéro de téléphone :</translation>
    </message>
    <message>
        <source>E-mail address:</source>
        <translation>Adresse e-mail :</translation>
    </message>
    <message>
        <source>Department:</source>
        <translation>Service :</translation>
    </message>
    <message>
        <source>Comments:</source>
        <translation>Commentaires :</translation>
    </message>
    <message>
        <source>Change Password</source>
        <translation>Modifier le mot de passe</translation>
    </message>
    <message>
        <source>Old Password:</source>
        <translation>Ancien mot de passe :</translation>
    </message>
    <message>
        <source>New Password:</source>
        <translation>Nouveau mot de passe :</translation>
    </message>
    <message>
        <source>Confirm New Password:</source>
        <translation>Confirmer le nouveau mot de passe :</translation>
    </message>
    <message>
        <source>Note: The password change process may interrupt active file transfers. Please allow any ongoing file transfers to complete
before changing your password. Do you want to continue with the password change?</source>
        <translation>Remarque : la modification du mot de passe peut interrompre les transferts de fichiers en cours. Veuillez laisser les transferts en cours se terminer
avant de modifier votre mot de passe. Voulez-vous continuer la modification du mot de passe ?</translation>
    </message>
    <message>
        <source>Your old password is incorrect.
Passwords are case sensitive, please make sure Caps Lock is off and try again.</source>
        <translation>Votre ancien mot de passe est incorrect.
Les mots de passe respectent la casse ; vérifiez que la touche Verr. Maj est désactivée et réessayez.</translation>
    </message>
    <message>
        <source>This password has already been used. Please try another password.</source>
        <translation>Ce mot de passe a déjà été utilisé. Veuillez en choisir un autre.</translation>
    </message>
    <message>
        <source>Password successfully changed.</source>
        <translation>Le mot de passe a été modifié avec succès.</translation>
    </message>
    <message>
        <source>&amp;Password Settings</source>
        <translation>Mot de &amp;passe</translation>
    </message>
    <message>
        <source>TRMC Cloud is not initialized yet.</source>
        <translation>TRMC Cloud n&apos;est pas encore initialisé.</translation>
    </message>
    <message>
        <source>TRMC encountered an error and has stopped.</source>
        <translation>TRMC a rencontré une erreur et s&apos;est arrêté.</translation>
    </message>
    <message>
        <source>TRMC Cloud is currently disabled.</source>
        <translation>TRMC Cloud est actuellement désactivé.</translation>
    </message>
    <message>
        <source>TRMC Cloud is waiting for server confirmation on registration.</source>
        <translation>TRMC Cloud attend la confirmation de l&apos;enregistrement par le serveur.</translation>
    </message>
    <message>
        <source>TRMC is up and running.</source>
        <translation>TRMC est opérationnel.</translation>
    </message>
    <message>
        <source>TRMC is idle.</source>
        <translation>TRMC est inactif.</translation>
    </message>
    <message>
        <source>Enter TRMC Cloud Account ID:</source>
        <translation>Saisissez l&apos;ID de compte TRMC Cloud :</translation>
    </message>
    <message>
        <source>Do you want to apply these changes to TRMC?</source>
        <translation>Voulez-vous appliquer ces modifications à TRMC ?</translation>
    </message>
    <message>
        <source>&amp;TRMC Cloud Settings</source>
        <translation>Paramètres &amp;TRMC Cloud</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>Clavier</translation>
    </message>
    <message>
        <source>Tovarel Bastyn hardware-encrypted storage</source>
        <translation>Tovarel Bastyn – stockage chiffré par le matériel</translation>
    </message>
</context>
<context>
    <name>NewProgressDlg</name>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Annuler</translation>
    </message>
</context>
<context>
    <name>CustomMessageBox</name>
    <message>
        <source>Dialog</source>
        <translation>Dialogue</translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>About Tovarel Bastyn HDD Manager</source>
        <translation>À propos de Tovarel Bastyn HDD Manager</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>About Dialog</source>
        <translation>Boîte de dialogue À propos</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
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
        <translation>Configurer les paramètres de connexion</translation>
    </message>
    <message>
        <source>Set up your connection preferences.</source>
        <translation>Définissez vos préférences de connexion.</translation>
    </message>
    <message>
        <source>Proxy server needs authentication. Please provide your credentials :</source>
        <translation>Le serveur proxy exige une authentification. Veuillez indiquer vos identifiants :</translation>
    </message>
    <message>
        <source>Address:</source>
        <translation>Adresse :</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>Type :</translation>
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
        <translation>Nom d'utilisateur :</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Mot de passe :</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>LoginDlg</name>
    <message>
        <source>Login Window</source>
        <translation>Fenêtre de connexion</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Mot de passe :</translation>
    </message>
    <message>
        <source>&amp;Login</source>
        <translation>&amp;Connexion</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Annuler</translation>
    </message>
    <message>
        <source>Show customer info</source>
        <translation>Afficher les informations client</translation>
    </message>
    <message>
        <source>Security Questions</source>
        <translation>Questions de sécurité</translation>
    </message>
    <message>
        <source>Auto Run : </source>
        <translation>Exécution automatique : </translation>
    </message>
    <message>
        <source>SN:</source>
        <translation>SN:</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;If you close the application before the countdown completes, the timeout period will reset and you are required to wait the entire countdown period again.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;Si vous fermez l&apos;application avant la fin du compte à rebours, le délai d&apos;attente repart de zéro et vous devrez attendre à nouveau toute la durée.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Forgot your password? The device can be reset. NOTE: All data from the device will be lost.</source>
        <translation>Mot de passe oublié ? Le périphérique peut être réinitialisé. REMARQUE : toutes les données du périphérique seront perdues.</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
</context>
<context>
    <name>MTEXT</name>
    <message>
        <source>Login Dialog</source>
        <translation>Boîte de connexion</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>&amp;Login</source>
        <translation>&amp;Connexion</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Annuler</translation>
    </message>
    <message>
        <source>Auto Run : %s </source>
        <translation>Exécution automatique : %s </translation>
    </message>
    <message>
        <source>Forgot your password? The device can be reset. NOTE: All data from the device will be lost.</source>
        <translation>Mot de passe oublié ? Le périphérique peut être réinitialisé. REMARQUE : toutes les données du périphérique seront perdues.</translation>
    </message>
    <message>
        <source>You have only one more attempt before all data on this device will be wiped.</source>
        <translation>Il ne vous reste qu&apos;une tentative avant que toutes les données de ce périphérique soient effacées.</translation>
    </message>
    <message>
        <source>Beware! You have almost exceeded the allotted number of password retries.
One more incorrect retry and your device will be disabled!</source>
        <translation>Attention ! Vous avez presque atteint le nombre autorisé de tentatives de mot de passe.
Une tentative incorrecte de plus et votre périphérique sera désactivé !</translation>
    </message>
    <message>
        <source>You have almost exceeded the maximum amount of password attempts.</source>
        <translation>Vous avez presque atteint le nombre maximal de tentatives de mot de passe.</translation>
    </message>
    <message>
        <source>Your password does not match. Please try again.</source>
        <translation>Votre mot de passe ne correspond pas. Veuillez réessayer.</translation>
    </message>
    <message>
        <source>The allotted number of password retries has been exceeded!
Your password information, and data have all been deleted.</source>
        <translation>Le nombre autorisé de tentatives de mot de passe a été dépassé !
Vos informations de mot de passe et vos données ont toutes été supprimées.</translation>
    </message>
    <message>
        <source>The maximum amount of password attempts has been reached.
The device has been disabled.</source>
        <translation>Le nombre maximal de tentatives de mot de passe a été atteint.
Le périphérique a été désactivé.</translation>
    </message>
    <message>
        <source>If you close the application before the countdown completes, the timeout period will reset and you are required to wait for %d seconds.</source>
        <translation>Si vous fermez l&apos;application avant la fin du compte à rebours, le délai d&apos;attente repart de zéro et vous devrez attendre à nouveau %d secondes.</translation>
    </message>
    <message>
        <source>If you close the application before the countdown completes, the timeout period will reset and you are required to wait for %d minutes.</source>
        <translation>Si vous fermez l&apos;application avant la fin du compte à rebours, le délai d&apos;attente repart de zéro et vous devrez attendre à nouveau %d minutes.</translation>
    </message>
    <message>
        <source>The maximum amount of offline login attempts has been reached.
The device has been disabled.</source>
        <translation>Le nombre maximal de connexions hors ligne a été atteint.
Le périphérique a été désactivé.</translation>
    </message>
    <message>
        <source>We could not format your Tovarel drive for first time use. Please format manually if needed.</source>
        <translation>Impossible de formater votre disque Tovarel pour sa première utilisation. Veuillez le formater manuellement si nécessaire.</translation>
    </message>
    <message>
        <source>The process set for auto run failed to start. File not found.</source>
        <translation>Le programme défini pour l&apos;exécution automatique n&apos;a pas pu démarrer. Fichier introuvable.</translation>
    </message>
    <message>
        <source>At this time you are required to change your password. Please follow the on screen instructions.</source>
        <translation>Vous devez maintenant changer votre mot de passe. Veuillez suivre les instructions à l&apos;écran.</translation>
    </message>
    <message>
        <source>Your password was not updated. Tovarel Bastyn HDD Manager will now close.</source>
        <translation>Votre mot de passe n&apos;a pas été modifié. Tovarel Bastyn HDD Manager va maintenant se fermer.</translation>
    </message>
    <message>
        <source>Your password needs to be updated to meet the requirements configured on your Tovarel drive.
Please click Ok to change your password on the next screen or click Later if you wish to change
the password later (You will be logged out from your Tovarel drive).</source>
        <translation>Votre mot de passe doit être modifié pour respecter les exigences configurées sur votre disque Tovarel.
Cliquez sur OK pour changer votre mot de passe à l&apos;écran suivant ou sur Plus tard si vous souhaitez changer
le mot de passe plus tard (vous serez déconnecté de votre disque Tovarel).</translation>
    </message>
</context>
<context>
    <name>KeyboardDlg</name>
    <message>
        <source>Del</source>
        <translation>Suppr</translation>
    </message>
    <message>
        <source>Caps Lock</source>
        <translation>Verr. Maj</translation>
    </message>
    <message>
        <source>Shift</source>
        <translation>Maj</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Espace</translation>
    </message>
    <message>
        <source>Shuffle</source>
        <translation>Mélanger</translation>
    </message>
</context>
<context>
    <name>MTEXT</name>
    <message>
        <source>Attention!</source>
        <translation>Attention !</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Succès</translation>
    </message>
    <message>
        <source>Not enough permissions to extract application data on temporary folder!</source>
        <translation>Autorisations insuffisantes pour extraire les données de l'application dans le dossier temporaire !</translation>
    </message>
    <message>
        <source>Please close all Tovarel Bastyn HDD or Tovarel Updater applications before running the Tovarel Updater</source>
        <translation>Veuillez fermer toutes les applications Tovarel Bastyn HDD et Tovarel Updater avant de lancer Tovarel Updater</translation>
    </message>
    <message>
        <source>The Tovarel Bastyn HDD Manager is still running.
Please close it and press &lt;Retry&gt;, or press &lt;Cancel&gt; to quit the updater.</source>
        <translation>Le Tovarel Bastyn HDD Manager est toujours en cours d'exécution.
Veuillez le fermer puis cliquer sur &lt;Réessayer&gt;, ou cliquer sur &lt;Annuler&gt; pour quitter le programme de mise à jour.</translation>
    </message>
    <message>
        <source>Building devices list...</source>
        <translation>Création de la liste des périphériques...</translation>
    </message>
    <message>
        <source>Finding CD mount point for device %d of %d</source>
        <translation>Recherche du lecteur CD du périphérique %d sur %d</translation>
    </message>
    <message>
        <source>The application on Bastyn device %s is compatible, but of a different kind.
Do you want to upgrade from %s to %s?</source>
        <translation>L'application du périphérique Bastyn %s est compatible, mais d'un autre type.
Voulez-vous passer de %s à %s ?</translation>
    </message>
    <message>
        <source>The application on the device %s is of a different kind. Will not upgrade from %s to %s.</source>
        <translation>L'application du périphérique %s est d'un autre type. La mise à jour de %s vers %s ne sera pas effectuée.</translation>
    </message>
    <message>
        <source>Can not determine the application type on Bastyn device %s .
Will not upgrade.</source>
        <translation>Impossible de déterminer le type d'application du périphérique Bastyn %s .
La mise à jour ne sera pas effectuée.</translation>
    </message>
    <message>
        <source>The application on Bastyn device %s, is up to date.
Do you still want to update it anyway?</source>
        <translation>L'application du périphérique Bastyn %s est à jour.
Voulez-vous quand même la mettre à jour ?</translation>
    </message>
    <message>
        <source>The application on Bastyn device %s, has version %s, newer than the update version.
Upgrade will not be performed for this device.</source>
        <translation>L'application du périphérique Bastyn %s est en version %s, plus récente que celle de la mise à jour.
La mise à jour ne sera pas effectuée pour ce périphérique.</translation>
    </message>
    <message>
        <source>You are attempting to update to a version which has not been evaluated by Common Criteria.  Do you wish to continue?</source>
        <translation>Vous essayez de passer à une version qui n'a pas été évaluée selon les Critères communs.  Voulez-vous continuer ?</translation>
    </message>
    <message>
        <source>Updating applications ...</source>
        <translation>Mise à jour des applications ...</translation>
    </message>
    <message>
        <source>Updating application on the device %s</source>
        <translation>Mise à jour de l'application du périphérique %s</translation>
    </message>
    <message>
        <source>Updating application on the device %s
This may take 15 minutes or more.</source>
        <translation>Mise à jour de l'application du périphérique %s
Cela peut prendre 15 minutes ou plus.</translation>
    </message>
    <message>
        <source>Failed to update application on Bastyn device %s.
Error code returned: 0x%X</source>
        <translation>Échec de la mise à jour de l'application du périphérique Bastyn %s.
Code d'erreur renvoyé : 0x%X</translation>
    </message>
    <message>
        <source>Some settings on Bastyn device %s were lost when the device was removed during an earlier save,
and were reset:
%s</source>
        <translation>Certains paramètres du périphérique Bastyn %s ont été perdus lorsque le périphérique a été retiré pendant un enregistrement précédent,
et ont été réinitialisés :
%s</translation>
    </message>
    <message>
        <source>Successfully updated application on Bastyn device(s) %s to version %s.
You need to replug the device(s) for the changes to take effect.</source>
        <translation>L'application des périphériques Bastyn %s a été mise à jour avec succès vers la version %s.
Rebranchez les périphériques pour que les modifications prennent effet.</translation>
    </message>
    <message>
        <source>TBMH Update Tool</source>
        <translation>Outil de mise à jour TBMH</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Début</translation>
    </message>
    <message>
        <source>Review</source>
        <translation>Vérification</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Terminer</translation>
    </message>
    <message>
        <source>&amp;Next</source>
        <translation>&amp;Suivant</translation>
    </message>
    <message>
        <source>Welcome to the TBMH Updater Tool!


Although it is unlikely updating your device will affect your data, we recommend you backup your data now as a precaution, then continue with the update.

Plug in the device(s) you want to update. Please push &lt;Next&gt; to continue or &lt;Cancel&gt; to exit.</source>
        <translation>Bienvenue dans l'outil de mise à jour TBMH !


Bien qu'il soit peu probable que la mise à jour de votre périphérique affecte vos données, nous vous recommandons de les sauvegarder maintenant par précaution, puis de poursuivre la mise à jour.

Branchez le ou les périphériques à mettre à jour. Cliquez sur &lt;Suivant&gt; pour continuer ou sur &lt;Annuler&gt; pour quitter.</translation>
    </message>
    <message>
        <source>***Repair mode is on***
</source>
        <translation>***Le mode réparation est activé***
</translation>
    </message>
    <message>
        <source>Getting a list of connected devices ...</source>
        <translation>Récupération de la liste des périphériques connectés ...</translation>
    </message>
    <message>
        <source>The following Tovarel Bastyn HDD devices are connected to your computer:

%s

Please push &lt;Next&gt; to update the application on these devices to version %s or &lt;Cancel&gt; to exit.</source>
        <translation>Les périphériques Tovarel Bastyn HDD suivants sont connectés à votre ordinateur :

%s

Cliquez sur &lt;Suivant&gt; pour mettre à jour l'application de ces périphériques vers la version %s ou sur &lt;Annuler&gt; pour quitter.</translation>
    </message>
    <message>
        <source>No known-updateable devices are connected to the computer


You can plug-in some devices, click &lt;Back&gt; and try again or click &lt;Cancel&gt;</source>
        <translation>Aucun périphérique pouvant être mis à jour n'est connecté à l'ordinateur


Vous pouvez brancher des périphériques, cliquer sur &lt;Précédent&gt; et réessayer, ou cliquer sur &lt;Annuler&gt;</translation>
    </message>
    <message>
        <source>Checking installed versions ...</source>
        <translation>Vérification des versions installées ...</translation>
    </message>
    <message>
        <source>No application was updated.


</source>
        <translation>Aucune application n'a été mise à jour.


</translation>
    </message>
    <message>
        <source>One application was updated.
Please safely remove the device before using it again.

</source>
        <translation>Une application a été mise à jour.
Veuillez retirer le périphérique en toute sécurité avant de le réutiliser.

</translation>
    </message>
    <message>
        <source>%d applications were updated.
Please safely remove the devices before using them again.

</source>
        <translation>%d applications ont été mises à jour.
Veuillez retirer les périphériques en toute sécurité avant de les réutiliser.

</translation>
    </message>
    <message>
        <source>To complete, please press the &lt;Finish&gt; button below.


Thank You,
-Team Tovarel</source>
        <translation>Pour terminer, cliquez sur le bouton &lt;Terminer&gt; ci-dessous.


Merci,
-L'équipe Tovarel</translation>
    </message>
</context>
<context>
    <name>UpdaterWizardDlg</name>
    <message>
        <source>Tovarel Bastyn HDD Manager - Updater Wizard</source>
        <translation>Tovarel Bastyn HDD Manager - Assistant de mise à jour</translation>
    </message>
    <message>
        <source>TBMH Update Tool</source>
        <translation>Outil de mise à jour TBMH</translation>
    </message>
    <message>
        <source>Prev</source>
        <translation>Précédent</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>UpdaterPageStart</name>
    <message>
        <source>Welcome</source>
        <translation>Bienvenue</translation>
    </message>
</context>
<context>
    <name>UpdatePageConfirm</name>
    <message>
        <source>Please wait ...</source>
        <translation>Veuillez patienter ...</translation>
    </message>
</context>
<context>
    <name>UpdaterPageEnd</name>
    <message>
        <source>Your application was updated successfully!


To complete, please press the &lt;Finish&gt; button below.


Thank You,
-Team Tovarel</source>
        <translation>Votre application a été mise à jour avec succès !


Pour terminer, cliquez sur le bouton &lt;Terminer&gt; ci-dessous.


Merci,
-L'équipe Tovarel</translation>
    </message>
</context>
<context>
    <name>ProxyOptionsDialog</name>
    <message>
        <source>Proxy Options</source>
        <translation>Options du proxy</translation>
    </message>
    <message>
        <source>We were unable to download important settings required to continue setting up your managed drive. Please choose from an option below</source>
        <translation>Nous n'avons pas pu télécharger des paramètres importants nécessaires pour poursuivre la configuration de votre disque géré. Veuillez choisir une option ci-dessous</translation>
    </message>
    <message>
        <source>Retry with Proxy</source>
        <translation>Réessayer avec un proxy</translation>
    </message>
    <message>
        <source>Retry Without proxy</source>
        <translation>Réessayer sans proxy</translation>
    </message>
    <message>
        <source>Close Setup</source>
        <translation>Fermer la configuration</translation>
    </message>
    <message>
        <source>Connection failed.</source>
        <translation>Échec de la connexion.</translation>
    </message>
</context>
<context>
    <name>SetupPageUserInfo</name>
    <message>
        <source>Set User Info</source>
        <translation>Définir les informations utilisateur</translation>
    </message>
    <message>
        <source>Device Name:</source>
        <translation>Nom du périphérique :</translation>
    </message>
    <message>
        <source>Employee ID:</source>
        <translation>ID d&apos;employé :</translation>
    </message>
    <message>
        <source>Phone Number:</source>
        <translation>Numéro de téléphone :</translation>
    </message>
    <message>
        <source>E-mail address:</source>
        <translation>Adresse e-mail :</translation>
    </message>
    <message>
        <source>Department:</source>
        <translation>Service :</translation>
    </message>
    <message>
        <source>Comments:</source>
        <translation>Commentaires :</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
</context>
<context>
    <name>ConfigurationPageUserInfo</name>
    <message>
        <source>Set Contact Information</source>
        <translation>Définir les coordonnées</translation>
    </message>
    <message>
        <source>Device Name:</source>
        <translation>Nom du périphérique :</translation>
    </message>
    <message>
        <source>Employee ID:</source>
        <translation>ID d&apos;employé :</translation>
    </message>
    <message>
        <source>Phone Number:</source>
        <translation>Numéro de téléphone :</translation>
    </message>
    <message>
        <source>E-mail address:</source>
        <translation>Adresse e-mail :</translation>
    </message>
    <message>
        <source>Department:</source>
        <translation>Service :</translation>
    </message>
    <message>
        <source>Comments:</source>
        <translation>Commentaires :</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
</context>
<context>
    <name>ConfigurationDlg</name>
    <message>
        <source>Configuration</source>
        <translation>Configuration</translation>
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
        <translation>Informations client</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Nom :</translation>
    </message>
    <message>
        <source>Phone Number:</source>
        <translation>Numéro de téléphone :</translation>
    </message>
    <message>
        <source>E-Mail:</source>
        <translation>E-mail :</translation>
    </message>
    <message>
        <source>Department:</source>
        <translation>Service :</translation>
    </message>
    <message>
        <source>Comments:</source>
        <translation>Commentaires :</translation>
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
        <translation>Impossible de contacter le serveur ! La base antivirus ne sera pas mise à jour.</translation>
    </message>
    <message>
        <source>Antivirus scanner initialized successfully!</source>
        <translation>Le scanner antivirus a été initialisé avec succès !</translation>
    </message>
    <message>
        <source>Antivirus is currently being updated and the antivirus engine has not yet been initialized.
The scan engine will start once the antivirus definitions have been downloaded.</source>
        <translation>L'antivirus est en cours de mise à jour et le moteur antivirus n'est pas encore initialisé.
Le moteur d'analyse démarrera une fois les définitions antivirus téléchargées.</translation>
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
        <translation>Un module de détection ou de désinfection a rencontré une erreur système
(impossible d'allouer de la mémoire ou de l'espace disque pour les fichiers temporaires)</translation>
    </message>
    <message>
        <source>Antivirus is already up to date.</source>
        <translation>L'antivirus est déjà à jour.</translation>
    </message>
    <message>
        <source>Antivirus is now up to date.</source>
        <translation>L'antivirus est maintenant à jour.</translation>
    </message>
    <message>
        <source>Antivirus is checking for updates...
(Meanwhile is still active.)</source>
        <translation>L'antivirus recherche des mises à jour...
(Il reste actif pendant ce temps.)</translation>
    </message>
    <message>
        <source>Antivirus database is downloading.
Antivirus will start once the download is finished.</source>
        <translation>La base antivirus est en cours de téléchargement.
L'antivirus démarrera une fois le téléchargement terminé.</translation>
    </message>
    <message>
        <source>Antivirus reported an unknown error.</source>
        <translation>L'antivirus a signalé une erreur inconnue.</translation>
    </message>
    <message>
        <source>Failed with error code: 0x%X</source>
        <translation>Échec avec le code d'erreur : 0x%X</translation>
    </message>
    <message>
        <source>Your device is full.
Antivirus update could not be performed.
Please free up some space on your device to benefit from the Antivirus features.</source>
        <translation>Votre périphérique est plein.
La mise à jour antivirus n'a pas pu être effectuée.
Veuillez libérer de l'espace sur votre périphérique pour profiter des fonctions antivirus.</translation>
    </message>
    <message>
        <source>The write protect switch is currently enabled. In order to download the latest antivirus definitions, please change it to the unlock position.</source>
        <translation>Le commutateur de protection en écriture est activé. Pour télécharger les dernières définitions antivirus, placez-le en position déverrouillée.</translation>
    </message>
    <message>
        <source>The scanner instance cannot be shut down since it is
running active scan or database record enumeration.</source>
        <translation>L'instance du scanner ne peut pas être arrêtée car elle
exécute une analyse ou une énumération de la base.</translation>
    </message>
    <message>
        <source>DestroyInstance error: SCAN_ERROR_SHAREDMEM_MAPPING</source>
        <translation>DestroyInstance error: SCAN_ERROR_SHAREDMEM_MAPPING</translation>
    </message>
    <message>
        <source>Scan failed on this file!</source>
        <translation>L'analyse de ce fichier a échoué !</translation>
    </message>
    <message>
        <source>Disinfection failed on this file!</source>
        <translation>La désinfection de ce fichier a échoué !</translation>
    </message>
    <message>
        <source>Couldn't access the given path!</source>
        <translation>Impossible d'accéder au chemin indiqué !</translation>
    </message>
    <message>
        <source>The antivirus is busy!
Please wait until the current scan is done and try again!</source>
        <translation>L'antivirus est occupé !
Veuillez attendre la fin de l'analyse en cours et réessayer !</translation>
    </message>
    <message>
        <source>Info: The scanning was stopped</source>
        <translation>Info : l'analyse a été arrêtée</translation>
    </message>
    <message>
        <source>Info: Av internal error. Please report</source>
        <translation>Info : erreur interne de l'antivirus. Veuillez la signaler</translation>
    </message>
    <message>
        <source>Info: Maximum number of scanned files reached</source>
        <translation>Info : nombre maximal de fichiers analysés atteint</translation>
    </message>
    <message>
        <source>Info: Maximum number of levels inside archive reached</source>
        <translation>Info : nombre maximal de niveaux dans l'archive atteint</translation>
    </message>
    <message>
        <source>Info: Av reached maximum reserved scan bytes</source>
        <translation>Info : l'antivirus a atteint le volume d'analyse réservé</translation>
    </message>
    <message>
        <source>Real time scanner missed some disk changes.
It is recommended that you restart the application and make a manual
Antivirus Scan of your security partition.</source>
        <translation>L'analyse en temps réel a manqué des modifications du disque.
Il est recommandé de redémarrer l'application et de lancer une
analyse antivirus manuelle de votre partition sécurisée.</translation>
    </message>
    <message>
        <source>Antivirus will be disabled. (Cannot bring virus definitions while application works offline.)</source>
        <translation>L'antivirus sera désactivé. (Impossible de récupérer les définitions hors ligne.)</translation>
    </message>
    <message>
        <source>Antivirus will be disabled. (Cannot bring virus definitions while updates are disabled.)</source>
        <translation>L'antivirus sera désactivé. (Impossible de récupérer les définitions lorsque les mises à jour sont désactivées.)</translation>
    </message>
    <message>
        <source>Antivirus default action failed for object:
%s
Threat: %s</source>
        <translation>L'action par défaut de l'antivirus a échoué pour l'objet :
%s
Menace : %s</translation>
    </message>
    <message>
        <source>Failed to abort scanning at object:
%s
Threat: %s</source>
        <translation>Impossible d'interrompre l'analyse sur l'objet :
%s
Menace : %s</translation>
    </message>
    <message>
        <source>Disinfection or deletion failed on path:
%s
Threat: %s</source>
        <translation>La désinfection ou la suppression a échoué :
%s
Menace : %s</translation>
    </message>
    <message>
        <source>Failed to rename
%s
Threat: %s</source>
        <translation>Échec du renommage
%s
Menace : %s</translation>
    </message>
    <message>
        <source>Failed to delete
%s
Threat: %s</source>
        <translation>Échec de la suppression
%s
Menace : %s</translation>
    </message>
    <message>
        <source>Failed to copy to quarantine
%s
Threat: %s</source>
        <translation>Échec de la copie en quarantaine
%s
Menace : %s</translation>
    </message>
    <message>
        <source>Failed to move to quarantine
%s
Threat: %s</source>
        <translation>Échec du déplacement en quarantaine
%s
Menace : %s</translation>
    </message>
    <message>
        <source>Failed to copy and archive to quarantine
%s
Threat: %s</source>
        <translation>Échec de la copie et de l'archivage en quarantaine
%s
Menace : %s</translation>
    </message>
    <message>
        <source>Failed to move and archive to quarantine
%s
Threat: %s</source>
        <translation>Échec du déplacement et de l'archivage en quarantaine
%s
Menace : %s</translation>
    </message>
    <message>
        <source>Disinfection failed on path:
%s
Threat: %s</source>
        <translation>La désinfection a échoué :
%s
Menace : %s</translation>
    </message>
    <message>
        <source>File was disinfected:
%s
Threat: %s</source>
        <translation>Le fichier a été désinfecté :
%s
Menace : %s</translation>
    </message>
    <message>
        <source>Infected file was deleted:
%s
Threat: %s</source>
        <translation>Le fichier infecté a été supprimé :
%s
Menace : %s</translation>
    </message>
    <message>
        <source>Infected file was moved:
%s
Threat: %s</source>
        <translation>Le fichier infecté a été déplacé :
%s
Menace : %s</translation>
    </message>
    <message>
        <source>Move failed for infected file:
%s
Threat: %s</source>
        <translation>Le déplacement du fichier infecté a échoué :
%s
Menace : %s</translation>
    </message>
    <message>
        <source>Could not update archive. This file remains infected inside archive:
%s
Threat: %s</source>
        <translation>Impossible de mettre à jour l'archive. Ce fichier reste infecté dans l'archive :
%s
Menace : %s</translation>
    </message>
    <message>
        <source>Could not scan file because is password protected %s
Threat: %s</source>
        <translation>Impossible d'analyser le fichier protégé par mot de passe %s
Menace : %s</translation>
    </message>
    <message>
        <source>Viral status of file is unknown
%s
Threat: %s</source>
        <translation>L'état viral du fichier est inconnu
%s
Menace : %s</translation>
    </message>
    <message>
        <source>Antivirus action failed for object:
%s
Threat: %s</source>
        <translation>L'action antivirus a échoué pour l'objet :
%s
Menace : %s</translation>
    </message>
</context>
<context>
    <name>AntivirusScanInfoDlg</name>
    <message>
        <source>Scan Log</source>
        <translation>Journal d'analyse</translation>
    </message>
    <message>
        <source>Path:</source>
        <translation>Chemin :</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Threat</source>
        <translation>Menace</translation>
    </message>
    <message>
        <source>Initial state</source>
        <translation>État initial</translation>
    </message>
    <message>
        <source>Final state</source>
        <translation>État final</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>no action</source>
        <translation>aucune action</translation>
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
        <translation>&amp;Analyser le périphérique</translation>
    </message>
    <message>
        <source>&amp;Scan Path</source>
        <translation>Analyser un &amp;dossier</translation>
    </message>
    <message>
        <source>&amp;Scan File</source>
        <translation>Analyser un &amp;fichier</translation>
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
        <translation>Chemin</translation>
    </message>
    <message>
        <source>Device: </source>
        <translation>Périphérique : </translation>
    </message>
    <message>
        <source>Path: </source>
        <translation>Chemin : </translation>
    </message>
    <message>
        <source>File: </source>
        <translation>Fichier : </translation>
    </message>
    <message>
        <source>Start Scan</source>
        <translation>Lancer l'analyse</translation>
    </message>
    <message>
        <source>Resume Scan</source>
        <translation>Reprendre l'analyse</translation>
    </message>
    <message>
        <source>Pause Scan</source>
        <translation>Suspendre l'analyse</translation>
    </message>
    <message>
        <source>Stop Scan</source>
        <translation>Arrêter l'analyse</translation>
    </message>
    <message>
        <source>Action For Infected Files</source>
        <translation>Action pour les fichiers infectés</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Disinfect</source>
        <translation>Désinfecter</translation>
    </message>
    <message>
        <source>Note: Cleaning the infection may take a few minutes on some systems. If clean fails, infected file(s) will be deleted</source>
        <translation>Remarque : la désinfection peut prendre quelques minutes sur certains systèmes. Si elle échoue, les fichiers infectés seront supprimés</translation>
    </message>
    <message>
        <source>Scan Results</source>
        <translation>Résultats de l'analyse</translation>
    </message>
    <message>
        <source>Scanned files:</source>
        <translation>Fichiers analysés :</translation>
    </message>
    <message>
        <source>Viruses found:</source>
        <translation>Virus trouvés :</translation>
    </message>
    <message>
        <source>Clean files:</source>
        <translation>Fichiers sains :</translation>
    </message>
    <message>
        <source>Spyware found:</source>
        <translation>Logiciels espions trouvés :</translation>
    </message>
    <message>
        <source>Infected files:</source>
        <translation>Fichiers infectés :</translation>
    </message>
    <message>
        <source>Adwares found:</source>
        <translation>Logiciels publicitaires trouvés :</translation>
    </message>
    <message>
        <source>Files with unknown
 scan status:</source>
        <translation>Fichiers à l'état
 d'analyse inconnu :</translation>
    </message>
    <message>
        <source>Unknown threats
 found:</source>
        <translation>Menaces inconnues
 trouvées :</translation>
    </message>
    <message>
        <source>View Scan Log</source>
        <translation>Afficher le journal d'analyse</translation>
    </message>
    <message>
        <source>Pick a Directory:</source>
        <translation>Choisissez un dossier :</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>Ouvrir un fichier</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>Attention!</source>
        <translation>Attention !</translation>
    </message>
    <message>
        <source>The current scan was successfully paused!</source>
        <translation>L'analyse en cours a été suspendue !</translation>
    </message>
    <message>
        <source>The current scan was successfully resumed!</source>
        <translation>L'analyse en cours a repris !</translation>
    </message>
    <message>
        <source>Scan completed.</source>
        <translation>Analyse terminée.</translation>
    </message>
    <message>
        <source>The current scan was successfully stopped!</source>
        <translation>L'analyse en cours a été arrêtée !</translation>
    </message>
</context>
<context>
    <name>MTEXT</name>
    <message>
        <source>Initializing parameters...</source>
        <translation>Initialisation des paramètres...</translation>
    </message>
    <message>
        <source>Welcome to your Tovarel drive. If this is the first time you are using this drive, click the New Drive Setup button below.
This option will set a new password on the drive, and any existing data will be irrecoverable.
If this drive was setup previously and should have a password set on it,
please click the Login to Drive button to enter your password.</source>
        <translation>Bienvenue sur votre disque Tovarel. Si vous utilisez ce disque pour la première fois, cliquez sur le bouton Configuration d&apos;un nouveau disque ci-dessous.
Cette option définit un nouveau mot de passe sur le disque, et toutes les données existantes seront irrécupérables.
Si ce disque a déjà été configuré et devrait avoir un mot de passe,
veuillez cliquer sur le bouton Connexion au disque pour saisir votre mot de passe.</translation>
    </message>
    <message>
        <source>The Setup Wizard did not complete. Your device is not yet configured.
Please try again by running the Tovarel Bastyn HDD Manager application or re-plugging your Tovarel device.</source>
        <translation>L&apos;assistant de configuration ne s&apos;est pas terminé. Votre périphérique n&apos;est pas encore configuré.
Veuillez réessayer en lançant l&apos;application Tovarel Bastyn HDD Manager ou en rebranchant votre périphérique Tovarel.</translation>
    </message>
    <message>
        <source>The drive was removed while its settings were being saved. These settings were reset to their defaults:
%1</source>
        <translation>Le disque a été retiré pendant l&apos;enregistrement de ses paramètres. Ces paramètres ont été rétablis à leurs valeurs par défaut :
%1</translation>
    </message>
    <message>
        <source>Device Control is not running. Application will close now. Please contact your administrator to access this device without Device Control.</source>
        <translation>Device Control n&apos;est pas en cours d&apos;exécution. L&apos;application va maintenant se fermer. Veuillez contacter votre administrateur pour accéder à ce périphérique sans Device Control.</translation>
    </message>
    <message>
        <source>Timeout reached.</source>
        <translation>Délai d&apos;attente dépassé.</translation>
    </message>
    <message>
        <source>Retrying... Timeout in %1 seconds</source>
        <translation>Nouvelle tentative... Délai d&apos;attente dans %1 secondes</translation>
    </message>
    <message>
        <source>Timeout in %1 seconds</source>
        <translation>Délai d&apos;attente dans %1 secondes</translation>
    </message>
    <message>
        <source>Initializing USB...</source>
        <translation>Initialisation de l&apos;USB...</translation>
    </message>
    <message>
        <source>Searching for USB device...</source>
        <translation>Recherche du périphérique USB...</translation>
    </message>
    <message>
        <source>USB initialization failed.</source>
        <translation>L&apos;initialisation USB a échoué.</translation>
    </message>
    <message>
        <source>Enumerating USB devices...</source>
        <translation>Énumération des périphériques USB...</translation>
    </message>
    <message>
        <source>Initializing the USB device can take
up to two minutes as a Windows restricted user...</source>
        <translation>L&apos;initialisation du périphérique USB peut prendre
jusqu&apos;à deux minutes pour un utilisateur Windows restreint...</translation>
    </message>
    <message>
        <source>Initializing USB Engine...</source>
        <translation>Initialisation du moteur USB...</translation>
    </message>
    <message>
        <source>The USB device timed out. Please try again by restarting the application.</source>
        <translation>Le périphérique USB ne répond plus. Veuillez réessayer en redémarrant l&apos;application.</translation>
    </message>
    <message>
        <source>Verify that the application was launched from
CD-Rom partition [%1]</source>
        <translation>Vérification que l&apos;application a été lancée depuis
la partition CD-ROM [%1]</translation>
    </message>
    <message>
        <source>Succeeded.</source>
        <translation>Réussi.</translation>
    </message>
    <message>
        <source>This application can only run if is launched from the CD-ROM partition of the USB device.</source>
        <translation>Cette application ne peut fonctionner que si elle est lancée depuis la partition CD-ROM du périphérique USB.</translation>
    </message>
    <message>
        <source>The drive type cannot be determined.</source>
        <translation>Le type de lecteur ne peut pas être déterminé.</translation>
    </message>
    <message>
        <source>The root path is invalid.</source>
        <translation>Le chemin racine n&apos;est pas valide.</translation>
    </message>
    <message>
        <source>Unrecognized drive type.</source>
        <translation>Type de lecteur non reconnu.</translation>
    </message>
    <message>
        <source>The application failed to determine if letter %1 belongs to a CD-ROM drive.
Please make sure that this drive letter is still available, and then restart the application.</source>
        <translation>L&apos;application n&apos;a pas pu déterminer si la lettre %1 correspond à un lecteur de CD-ROM.
Veuillez vérifier que cette lettre de lecteur est toujours disponible, puis redémarrez l&apos;application.</translation>
    </message>
    <message>
        <source>USB enumeration succeeded.</source>
        <translation>Énumération USB réussie.</translation>
    </message>
    <message>
        <source>Device is not ready yet</source>
        <translation>Le périphérique n&apos;est pas encore prêt</translation>
    </message>
    <message>
        <source>Device was not found in enumeration.</source>
        <translation>Le périphérique n&apos;a pas été trouvé lors de l&apos;énumération.</translation>
    </message>
    <message>
        <source>USB enumeration unfinished.</source>
        <translation>Énumération USB inachevée.</translation>
    </message>
    <message>
        <source>Refreshing USB device list...</source>
        <translation>Actualisation de la liste des périphériques USB...</translation>
    </message>
    <message>
        <source>Waiting for Windows hardware changes...</source>
        <translation>Attente des modifications matérielles de Windows...</translation>
    </message>
    <message>
        <source>Please close the application before unplugging by using the Unmount Tovarel Bastyn HDD option in the system tray.
Otherwise you risk data loss or corruption.</source>
        <translation>Veuillez fermer l&apos;application avant de débrancher le périphérique à l&apos;aide de l&apos;option Démonter Tovarel Bastyn HDD de la zone de notification.
Sinon, vous risquez une perte ou une corruption de données.</translation>
    </message>
    <message>
        <source>Saving language settings ...</source>
        <translation>Enregistrement des paramètres de langue ...</translation>
    </message>
    <message>
        <source>Contacting the live update server...</source>
        <translation>Connexion au serveur de mise à jour en ligne...</translation>
    </message>
    <message>
        <source>Could not contact the live update server</source>
        <translation>Impossible de contacter le serveur de mise à jour en ligne</translation>
    </message>
    <message>
        <source>You have the latest version available.</source>
        <translation>Vous disposez de la dernière version disponible.</translation>
    </message>
    <message>
        <source>There is a new version of the application available for download: %1.
Do you want to upgrade to this version?</source>
        <translation>Une nouvelle version de l&apos;application est disponible au téléchargement : %1.
Voulez-vous passer à cette version ?</translation>
    </message>
    <message>
        <source>Downloading the update...</source>
        <translation>Téléchargement de la mise à jour...</translation>
    </message>
    <message>
        <source>Failed to download the update.</source>
        <translation>Le téléchargement de la mise à jour a échoué.</translation>
    </message>
    <message>
        <source>The new version of the application was downloaded locally. The current application will close itself now, and the upgrade process will be launched.</source>
        <translation>La nouvelle version de l&apos;application a été téléchargée localement. L&apos;application actuelle va maintenant se fermer et la mise à niveau va être lancée.</translation>
    </message>
    <message>
        <source>An error occurred when trying to launch the upgrade process</source>
        <translation>Une erreur s&apos;est produite lors du lancement de la mise à niveau</translation>
    </message>
    <message>
        <source>Data was successfully erased. Tovarel Bastyn HDD Manager will now close itself.</source>
        <translation>Les données ont été effacées avec succès. Tovarel Bastyn HDD Manager va maintenant se fermer.</translation>
    </message>
    <message>
        <source>&amp;Explore Security Drive (%1)</source>
        <translation>&amp;Explorer le disque sécurisé (%1)</translation>
    </message>
    <message>
        <source>&amp;Security Settings...</source>
        <translation>Paramètres de &amp;sécurité...</translation>
    </message>
    <message>
        <source>Check for Updates...</source>
        <translation>Rechercher des mises à jour...</translation>
    </message>
    <message>
        <source>&amp;Quick Start Guide</source>
        <translation>Guide de démarrage &amp;rapide</translation>
    </message>
    <message>
        <source>Bastyn User &amp;Manual</source>
        <translation>&amp;Manuel de l&apos;utilisateur Bastyn</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>À &amp;propos</translation>
    </message>
    <message>
        <source>&amp;Unmount Tovarel Bastyn HDD</source>
        <translation>&amp;Démonter Tovarel Bastyn HDD</translation>
    </message>
    <message>
        <source>Connection Settings</source>
        <translation>Paramètres de connexion</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>&amp;Langue</translation>
    </message>
    <message>
        <source>The proxy address, user name and password cannot contain the character &quot;|&quot;. The connection settings were not saved.</source>
        <translation>L&apos;adresse du proxy, le nom d&apos;utilisateur et le mot de passe ne peuvent pas contenir le caractère &quot;|&quot;. Les paramètres de connexion n&apos;ont pas été enregistrés.</translation>
    </message>
    <message>
        <source>The Tovarel Bastyn HDD Manager application was not closed properly last time.
This can happen when you unplug the device without first unmounting the secure drive.
Please close the application before unplugging by using the Unmount Tovarel Bastyn HDD option in the task bar.
Otherwise you risk data loss or corruption.</source>
        <translation>L&apos;application Tovarel Bastyn HDD Manager n&apos;a pas été fermée correctement la dernière fois.
Cela peut se produire lorsque vous débranchez le périphérique sans avoir d&apos;abord démonté le disque sécurisé.
Veuillez fermer l&apos;application avant de débrancher le périphérique à l&apos;aide de l&apos;option Démonter Tovarel Bastyn HDD de la barre des tâches.
Sinon, vous risquez une perte ou une corruption de données.</translation>
    </message>
    <message>
        <source>%1
(Original cause:
%2)</source>
        <translation>%1
(Cause d&apos;origine :
%2)</translation>
    </message>
    <message>
        <source>Failed to deny access to the secure partition.
Some applications are still accessing the device, please close them.

Do you want to force access denial to the secure partition? (Not recommended).</source>
        <translation>Impossible de bloquer l&apos;accès à la partition sécurisée.
Certaines applications accèdent encore au périphérique, veuillez les fermer.

Voulez-vous forcer le blocage de l&apos;accès à la partition sécurisée ? (Déconseillé).</translation>
    </message>
    <message>
        <source>Failed to force deny access to the secure partition.
Some applications are still accessing the device, please close them.</source>
        <translation>Impossible de forcer le blocage de l&apos;accès à la partition sécurisée.
Certaines applications accèdent encore au périphérique, veuillez les fermer.</translation>
    </message>
</context>
</TS>
