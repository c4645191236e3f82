<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>MTEXT</name>
    <message>
        <source>The application cannot communicate with the TRMC Server and will now close.</source>
        <translation>The application cannot communicate with the TRMC Server and will now close.</translation>
    </message>
    <message>
        <source>Your device is registered with TRMC, but has not been provisioned.
Please contact your admin for manually provisioning your drive.</source>
        <translation>Your device is registered with TRMC, but has not been provisioned.
Please contact your admin for manually provisioning your drive.</translation>
    </message>
    <message>
        <source>Failed to register device. Error code: 0x%08X .</source>
        <translation>Failed to register device. Error code: 0x%08X .</translation>
    </message>
    <message>
        <source>Current cloud managed device was not found in server database. Please contact Tovarel support</source>
        <translation>Current cloud managed device was not found in server database. Please contact Tovarel support</translation>
    </message>
    <message>
        <source>Antivirus</source>
        <translation>Antivirus</translation>
    </message>
    <message>
        <source>Enable real-time scanning</source>
        <translation>Enable real-time scanning</translation>
    </message>
    <message>
        <source>Disable real-time scanning</source>
        <translation>Disable real-time scanning</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>Antivirus scan is still in progress and will be stopped.</source>
        <translation>Antivirus scan is still in progress and will be stopped.</translation>
    </message>
    <message>
        <source>Real Time Scanning has been enabled
on the drive letter &apos;%s&apos;</source>
        <translation>Real Time Scanning has been enabled
on the drive letter &apos;%s&apos;</translation>
    </message>
    <message>
        <source>UDW: Success</source>
        <translation>UDW: Success</translation>
    </message>
    <message>
        <source>Device reported an error.</source>
        <translation>Device reported an error.</translation>
    </message>
    <message>
        <source>UDW: Operation failed.</source>
        <translation>UDW: Operation failed.</translation>
    </message>
    <message>
        <source>UDW: Failed to initialize DeviceSDK.</source>
        <translation>UDW: Failed to initialize DeviceSDK.</translation>
    </message>
    <message>
        <source>UDW: Unit failed.</source>
        <translation>UDW: Unit failed.</translation>
    </message>
    <message>
        <source>Timeout while waiting for the device.</source>
        <translation>Timeout while waiting for the device.</translation>
    </message>
    <message>
        <source>UDW: Failed to select active device.</source>
        <translation>UDW: Failed to select active device.</translation>
    </message>
    <message>
        <source>UDW: Device enumeration failed.</source>
        <translation>UDW: Device enumeration failed.</translation>
    </message>
    <message>
        <source>UDW: Formatting device failed.</source>
        <translation>UDW: Formatting device failed.</translation>
    </message>
    <message>
        <source>UDW: Failed to change user password.</source>
        <translation>UDW: Failed to change user password.</translation>
    </message>
    <message>
        <source>UDW: Failed to change administrative password.</source>
        <translation>UDW: Failed to change administrative password.</translation>
    </message>
    <message>
        <source>UDW: Login failed.</source>
        <translation>UDW: Login failed.</translation>
    </message>
    <message>
        <source>UDW: Logout failed.</source>
        <translation>UDW: Logout failed.</translation>
    </message>
    <message>
        <source>UDW: Failed to change user password</source>
        <translation>UDW: Failed to change user password</translation>
    </message>
    <message>
        <source>UDW: Failed to reset device.</source>
        <translation>UDW: Failed to reset device.</translation>
    </message>
    <message>
        <source>UDW: Failed to write into hidden area</source>
        <translation>UDW: Failed to write into hidden area</translation>
    </message>
    <message>
        <source>UDW: Failed to read from hidden area</source>
        <translation>UDW: Failed to read from hidden area</translation>
    </message>
    <message>
        <source>UDW: Device not found.</source>
        <translation>UDW: Device not found.</translation>
    </message>
    <message>
        <source>UDW: Security partition not found.</source>
        <translation>UDW: Security partition not found.</translation>
    </message>
    <message>
        <source>UDW: CD partition not found.</source>
        <translation>UDW: CD partition not found.</translation>
    </message>
    <message>
        <source>UDW: Wrong Password.</source>
        <translation>UDW: Wrong Password.</translation>
    </message>
    <message>
        <source>UDW: Input password too short.</source>
        <translation>UDW: Input password too short.</translation>
    </message>
    <message>
        <source>UDW: Input password too long.</source>
        <translation>UDW: Input password too long.</translation>
    </message>
    <message>
        <source>UDW: Exceeded number of attempts.</source>
        <translation>UDW: Exceeded number of attempts.</translation>
    </message>
    <message>
        <source>UDW: Device is in use by another application.</source>
        <translation>UDW: Device is in use by another application.</translation>
    </message>
    <message>
        <source>UDW: New password must differ from the old password.</source>
        <translation>UDW: New password must differ from the old password.</translation>
    </message>
    <message>
        <source>UDW: Function not implemented.</source>
        <translation>UDW: Function not implemented.</translation>
    </message>
    <message>
        <source>UDW: Operation canceled.</source>
        <translation>UDW: Operation canceled.</translation>
    </message>
    <message>
        <source>UDW: Please assure yourself that the switch button on the device is not on the &apos;Lock&apos; position</source>
        <translation>UDW: Please assure yourself that the switch button on the device is not on the &apos;Lock&apos; position</translation>
    </message>
    <message>
        <source>UDW: Undocumented error.</source>
        <translation>UDW: Undocumented error.</translation>
    </message>
    <message>
        <source>Unspecified error occurred.</source>
        <translation>Unspecified error occurred.</translation>
    </message>
    <message>
        <source>Undocumented error 0x%08X occurred.</source>
        <translation>Undocumented error 0x%08X occurred.</translation>
    </message>
    <message>
        <source>File already exists.</source>
        <translation>File already exists.</translation>
    </message>
    <message>
        <source>There is not enough space to continue the operation.</source>
        <translation>There is not enough space to continue the operation.</translation>
    </message>
    <message>
        <source>Encrypted file system on the device has been tampered with.</source>
        <translation>Encrypted file system on the device has been tampered with.</translation>
    </message>
    <message>
        <source>Failed to write to file stream.</source>
        <translation>Failed to write to file stream.</translation>
    </message>
    <message>
        <source>Failed to read from file stream.</source>
        <translation>Failed to read from file stream.</translation>
    </message>
    <message>
        <source>Failed to write into secure stream.</source>
        <translation>Failed to write into secure stream.</translation>
    </message>
    <message>
        <source>Failed to read from secure stream.</source>
        <translation>Failed to read from secure stream.</translation>
    </message>
    <message>
        <source>Invalid file or directory name.</source>
        <translation>Invalid file or directory name.</translation>
    </message>
    <message>
        <source>Parameter is out of range</source>
        <translation>Parameter is out of range</translation>
    </message>
    <message>
        <source>Property bag not yet initialized</source>
        <translation>Property bag not yet initialized</translation>
    </message>
    <message>
        <source>Property not set</source>
        <translation>Property not set</translation>
    </message>
    <message>
        <source>Encrypted file was opened as read-only.</source>
        <translation>Encrypted file was opened as read-only.</translation>
    </message>
    <message>
        <source>Failed to read an application property.</source>
        <translation>Failed to read an application property.</translation>
    </message>
    <message>
        <source>Failed to write an application property.</source>
        <translation>Failed to write an application property.</translation>
    </message>
    <message>
        <source>Failed to set a new password. Some other applications may be accessing the device. Please close them and try again.</source>
        <translation>Failed to set a new password. Some other applications may be accessing the device. Please close them and try again.</translation>
    </message>
    <message>
        <source>Tovarel Bastyn HDD Manager can not continue until the Write Protect Switch is disabled. Please move the switch to the disable position and retry.</source>
        <translation>Tovarel Bastyn HDD Manager can not continue until the Write Protect Switch is disabled. Please move the switch to the disable position and retry.</translation>
    </message>
    <message>
        <source>The device has not connected to the server in a long time. The data has been erased.</source>
        <translation>The device has not connected to the server in a long time. The data has been erased.</translation>
    </message>
    <message>
        <source>Unexpected OSS status.</source>
        <translation>Unexpected OSS status.</translation>
    </message>
    <message>
        <source>Failed to initialize certificate data.</source>
        <translation>Failed to initialize certificate data.</translation>
    </message>
    <message>
        <source>Failed to convert certificate.</source>
        <translation>Failed to convert certificate.</translation>
    </message>
    <message>
        <source>Device is disabled. Please contact the device administrator.</source>
        <translation>Device is disabled. Please contact the device administrator.</translation>
    </message>
    <message>
        <source>Property is too big.</source>
        <translation>Property is too big.</translation>
    </message>
    <message>
        <source>CURL error</source>
        <translation>CURL error</translation>
    </message>
    <message>
        <source>HTTP error</source>
        <translation>HTTP error</translation>
    </message>
    <message>
        <source>Response is not in XML format</source>
        <translation>Response is not in XML format</translation>
    </message>
    <message>
        <source>Empty XML</source>
        <translation>Empty XML</translation>
    </message>
    <message>
        <source>Fault in SOAP response</source>
        <translation>Fault in SOAP response</translation>
    </message>
    <message>
        <source>Password is empty or does not match</source>
        <translation>Password is empty or does not match</translation>
    </message>
    <message>
        <source>Buffer size must be multiple of block size.</source>
        <translation>Buffer size must be multiple of block size.</translation>
    </message>
    <message>
        <source>Failed to initialize crypt api.</source>
        <translation>Failed to initialize crypt api.</translation>
    </message>
    <message>
        <source>Encryption algorithm is not the same as decryption algorithm.</source>
        <translation>Encryption algorithm is not the same as decryption algorithm.</translation>
    </message>
    <message>
        <source>Buffer is too small</source>
        <translation>Buffer is too small</translation>
    </message>
    <message>
        <source>Encryption is not initialized</source>
        <translation>Encryption is not initialized</translation>
    </message>
    <message>
        <source>Decryption is not initialized</source>
        <translation>Decryption is not initialized</translation>
    </message>
    <message>
        <source>Input data is not authentic</source>
        <translation>Input data is not authentic</translation>
    </message>
    <message>
        <source>Password is too short</source>
        <translation>Password is too short</translation>
    </message>
    <message>
        <source>Password is too long</source>
        <translation>Password is too long</translation>
    </message>
    <message>
        <source>Encryption initialization failed.</source>
        <translation>Encryption initialization failed.</translation>
    </message>
    <message>
        <source>Failed to save encryption parameters.</source>
        <translation>Failed to save encryption parameters.</translation>
    </message>
    <message>
        <source>Invalid encrypted file header.</source>
        <translation>Invalid encrypted file header.</translation>
    </message>
    <message>
        <source>Failed to read file.</source>
        <translation>Failed to read file.</translation>
    </message>
    <message>
        <source>Stream is not initialized</source>
        <translation>Stream is not initialized</translation>
    </message>
    <message>
        <source>Failed to read from stream</source>
        <translation>Failed to read from stream</translation>
    </message>
    <message>
        <source>The security database from the device is in a older format that the current application cannot understand.
Please contact your administrator.</source>
        <translation>The security database from the device is in a older format that the current application cannot understand.
Please contact your administrator.</translation>
    </message>
    <message>
        <source>The security database from the device is in an newer format that the current application cannot understand.
Please contact your administrator for an upgrade.</source>
        <translation>The security database from the device is in an newer format that the current application cannot understand.
Please contact your administrator for an upgrade.</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Later</translation>
    </message>
    <message>
        <source>New Drive Setup</source>
        <translation>New Drive Setup</translation>
    </message>
    <message>
        <source>Login to Drive</source>
        <translation>Login to Drive</translation>
    </message>
    <message>
        <source>Please wait ...</source>
        <translation>Please wait ...</translation>
    </message>
    <message>
        <source>Setting up your Tovarel device...</source>
        <translation>Setting up your Tovarel device...</translation>
    </message>
    <message>
        <source>Canceling...</source>
        <translation>Canceling...</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Failed to load DW library</source>
        <translation>Failed to load DW library</translation>
    </message>
    <message>
        <source>Validating Device Security. Please Wait...</source>
        <translation>Validating Device Security. Please Wait...</translation>
    </message>
    <message>
        <source>Set configuration (property %1)...</source>
        <translation>Set configuration (property %1)...</translation>
    </message>
    <message>
        <source>Tovarel Bastyn HDD Manager</source>
        <translation>Tovarel Bastyn HDD Manager</translation>
    </message>
    <message>
        <source>Switching partitions...</source>
        <translation>Switching partitions...</translation>
    </message>
    <message>
        <source>Mounting secure partition...</source>
        <translation>Mounting secure partition...</translation>
    </message>
    <message>
        <source>Unmounting secure partition...</source>
        <translation>Unmounting secure partition...</translation>
    </message>
    <message>
        <source>Failed to properly close the secure partition.
Please unplug and replug the device.</source>
        <translation>Failed to properly close the secure partition.
Please unplug and replug the device.</translation>
    </message>
    <message>
        <source>Configuring your device ...</source>
        <translation>Configuring your device ...</translation>
    </message>
    <message>
        <source>Deleting security parameters...</source>
        <translation>Deleting security parameters...</translation>
    </message>
    <message>
        <source>Deleting Properties...</source>
        <translation>Deleting Properties...</translation>
    </message>
    <message>
        <source>Saving security parameters...</source>
        <translation>Saving security parameters...</translation>
    </message>
    <message>
        <source>Unable to connect to the server. Does this system require a connection through a proxy?</source>
        <translation>Unable to connect to the server. Does this system require a connection through a proxy?</translation>
    </message>
    <message>
        <source>Device is trying to receive a file from TRMC server but there is not enough available space.
File size: %d Mb</source>
        <translation>Device is trying to receive a file from TRMC server but there is not enough available space.
File size: %d Mb</translation>
    </message>
    <message>
        <source>Receiving file from TRMC Server: %d Mb Remaining</source>
        <translation>Receiving file from TRMC Server: %d Mb Remaining</translation>
    </message>
    <message>
        <source>Receiving file from TRMC Server</source>
        <translation>Receiving file from TRMC Server</translation>
    </message>
    <message>
        <source>Your device was enabled from the server. You may use it again.</source>
        <translation>Your device was enabled from the server. You may use it again.</translation>
    </message>
    <message>
        <source>This device was reported as stolen!
</source>
        <translation>This device was reported as stolen!
</translation>
    </message>
    <message>
        <source>All password information, and data have all been deleted.
</source>
        <translation>All password information, and data have all been deleted.
</translation>
    </message>
    <message>
        <source>Your device is currently disabled.
</source>
        <translation>Your device is currently disabled.
</translation>
    </message>
    <message>
        <source>Downloading update...</source>
        <translation>Downloading update...</translation>
    </message>
    <message>
        <source>Extracting files...</source>
        <translation>Extracting files...</translation>
    </message>
    <message>
        <source>Extracting files: %d %% completed</source>
        <translation>Extracting files: %d %% completed</translation>
    </message>
    <message>
        <source>You have just received those files:
</source>
        <translation>You have just received those files:
</translation>
    </message>
    <message>
        <source>There is not enough space to complete a file push operation.</source>
        <translation>There is not enough space to complete a file push operation.</translation>
    </message>
    <message>
        <source>The file received from TRMC Server could not be unpacked. It may be damaged or not be a ZIP archive.</source>
        <translation>The file received from TRMC Server could not be unpacked. It may be damaged or not be a ZIP archive.</translation>
    </message>
    <message>
        <source>New file received from TRMC server. There is not enough space available for extraction, please extract it locally.
File location: %s</source>
        <translation>New file received from TRMC server. There is not enough space available for extraction, please extract it locally.
File location: %s</translation>
    </message>
    <message>
        <source>The proxy settings hold characters that cannot be read.</source>
        <translation>The proxy settings hold characters that cannot be read.</translation>
    </message>
    <message>
        <source>The proxy address and user name cannot contain the character &quot;|&quot;.</source>
        <translation>The proxy address and user name cannot contain the character &quot;|&quot;.</translation>
    </message>
    <message>
        <source>The proxy settings can only hold Western European (Latin-1) characters.</source>
        <translation>The proxy settings can only hold Western European (Latin-1) characters.</translation>
    </message>
    <message>
        <source>The proxy settings are too long: address, user name and password together can hold about 180 characters.</source>
        <translation>The proxy settings are too long: address, user name and password together can hold about 180 characters.</translation>
    </message>
    <message>
        <source>Your security parameters are configured successfully!


To complete the setup wizard and begin using your Tovarel Bastyn HDD, please press the &lt;Finish&gt; button below.


Thank You,
-Team Tovarel</source>
        <translation>Your security parameters are configured successfully!


To complete the setup wizard and begin using your Tovarel Bastyn HDD, please press the &lt;Finish&gt; button below.


Thank You,
-Team Tovarel</translation>
    </message>
    <message>
        <source>Registering the device...</source>
        <translation>Registering the device...</translation>
    </message>
    <message>
        <source>TRMC Cloud</source>
        <translation>TRMC Cloud</translation>
    </message>
    <message>
        <source>Do you want to enable TRMC Cloud?</source>
        <translation>Do you want to enable TRMC Cloud?</translation>
    </message>
    <message>
        <source>Enable TRMC Cloud</source>
        <translation>Enable TRMC Cloud</translation>
    </message>
    <message>
        <source>Disable TRMC Cloud</source>
        <translation>Disable TRMC Cloud</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Enter TRMC Cloud Account ID: </source>
        <translation>Enter TRMC Cloud Account ID: </translation>
    </message>
    <message>
        <source>Register</source>
        <translation>Register</translation>
    </message>
    <message>
        <source>Unique TRMC Cloud Account IDs are assigned to organizations 
to manage devices from one corporate account. 
Please contact your Admin for your TRMC Cloud Account ID, 
if they have one. </source>
        <translation>Unique TRMC Cloud Account IDs are assigned to organizations 
to manage devices from one corporate account. 
Please contact your Admin for your TRMC Cloud Account ID, 
if they have one. </translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Tovarel Remote Management Console - Cloud (TRMC Cloud) allows for subscription based remote management of Tovarel Bastyn HDD Manager. TRMC Cloud allows for device administrators to securely manage remote devices from anywhere in the world.</source>
        <translation>Tovarel Remote Management Console - Cloud (TRMC Cloud) allows for subscription based remote management of Tovarel Bastyn HDD Manager. TRMC Cloud allows for device administrators to securely manage remote devices from anywhere in the world.</translation>
    </message>
    <message>
        <source>Failed to save user options.</source>
        <translation>Failed to save user options.</translation>
    </message>
    <message>
        <source>The password contains a character that cannot be used in a password. Please use other characters.</source>
        <translation>The password contains a character that cannot be used in a password. Please use other characters.</translation>
    </message>
    <message>
        <source>Set Password</source>
        <translation>Set Password</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>Confirm Password:</source>
        <translation>Confirm Password:</translation>
    </message>
    <message>
        <source>&amp;Apply</source>
        <translation>&amp;Apply</translation>
    </message>
    <message>
        <source>Password Info</source>
        <translation>Password Info</translation>
    </message>
    <message>
        <source>Passwords match</source>
        <translation>Passwords match</translation>
    </message>
    <message>
        <source>%d characters</source>
        <translation>%d characters</translation>
    </message>
    <message>
        <source>%d uppercase letters </source>
        <translation>%d uppercase letters </translation>
    </message>
    <message>
        <source>%d lowercase letters</source>
        <translation>%d lowercase letters</translation>
    </message>
    <message>
        <source>%d numerals</source>
        <translation>%d numerals</translation>
    </message>
    <message>
        <source>%d special characters</source>
        <translation>%d special characters</translation>
    </message>
    <message>
        <source>Welcome to the Tovarel Bastyn HDD Manager!</source>
        <translation>Welcome to the Tovarel Bastyn HDD Manager!</translation>
    </message>
    <message>
        <source>To configure your device, please follow the menus and directions. You will be required to set a password.</source>
        <translation>To configure your device, please follow the menus and directions. You will be required to set a password.</translation>
    </message>
    <message>
        <source>Please press the &lt;Next&gt; button to continue.</source>
        <translation>Please press the &lt;Next&gt; button to continue.</translation>
    </message>
    <message>
        <source>If you have trouble configuring your device, please press the &lt;Reset&gt; button at the bottom left to reset your drive to factory default.</source>
        <translation>If you have trouble configuring your device, please press the &lt;Reset&gt; button at the bottom left to reset your drive to factory default.</translation>
    </message>
    <message>
        <source>The %1 field is too long or holds characters that cannot be stored on the device.</source>
        <translation>The %1 field is too long or holds characters that cannot be stored on the device.</translation>
    </message>
    <message>
        <source>Data was successfully saved</source>
        <translation>Data was successfully saved</translation>
    </message>
    <message>
        <source>Error saving data</source>
        <translation>Error saving data</translation>
    </message>
    <message>
        <source>Tovarel Bastyn HDD Manager - Setup Wizard</source>
        <translation>Tovarel Bastyn HDD Manager - Setup Wizard</translation>
    </message>
    <message>
        <source>Setup Wizard</source>
        <translation>Setup Wizard</translation>
    </message>
    <message>
        <source>Initializing Wizard...</source>
        <translation>Initializing Wizard...</translation>
    </message>
    <message>
        <source>Requesting TRMC information...</source>
        <translation>Requesting TRMC information...</translation>
    </message>
    <message>
        <source>Your device is not registered with TRMC. Do you want to continue?</source>
        <translation>Your device is not registered with TRMC. Do you want to continue?</translation>
    </message>
    <message>
        <source>Your password information and all your data will be permanently erased!
Are you sure you want to reset the device?</source>
        <translation>Your password information and all your data will be permanently erased!
Are you sure you want to reset the device?</translation>
    </message>
    <message>
        <source>Failed to erase security info. Please restart and try again.</source>
        <translation>Failed to erase security info. Please restart and try again.</translation>
    </message>
    <message>
        <source>Data was successfully erased.</source>
        <translation>Data was successfully erased.</translation>
    </message>
    <message>
        <source>Your device is not configured yet, please contact your admin.</source>
        <translation>Your device is not configured yet, please contact your admin.</translation>
    </message>
    <message>
        <source>Access is forbidden on current host. Application will close itself now.</source>
        <translation>Access is forbidden on current host. Application will close itself now.</translation>
    </message>
    <message>
        <source>Per your administrative settings, this drive requires an active Internet connection.
Please relaunch the application once a connection to the Internet is available.</source>
        <translation>Per your administrative settings, this drive requires an active Internet connection.
Please relaunch the application once a connection to the Internet is available.</translation>
    </message>
    <message>
        <source>We were unable to download important settings required to continue setup for this managed drive.
Please make sure you have a working internet connection and retry setup.</source>
        <translation>We were unable to download important settings required to continue setup for this managed drive.
Please make sure you have a working internet connection and retry setup.</translation>
    </message>
    <message>
        <source>You are not authorized to use this device. Please contact your administrator.
Tovarel Bastyn HDD Manager will now close.</source>
        <translation>You are not authorized to use this device. Please contact your administrator.
Tovarel Bastyn HDD Manager will now close.</translation>
    </message>
    <message>
        <source>Your device is not yet configured. Are you sure you want to cancel the Setup Wizard?</source>
        <translation>Your device is not yet configured. Are you sure you want to cancel the Setup Wizard?</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Prev</source>
        <translation>Prev</translation>
    </message>
    <message>
        <source>The Device Name is a required field.</source>
        <translation>The Device Name is a required field.</translation>
    </message>
    <message>
        <source>The Phone number is a required field.</source>
        <translation>The Phone number is a required field.</translation>
    </message>
    <message>
        <source>The Email is a required field.</source>
        <translation>The Email is a required field.</translation>
    </message>
    <message>
        <source>The Email field is not a valid e-mail address.</source>
        <translation>The Email field is not a valid e-mail address.</translation>
    </message>
    <message>
        <source>Contact Info</source>
        <translation>Contact Info</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Device Name:</source>
        <translation>Device Name:</translation>
    </message>
    <message>
        <source>Employee ID:</source>
        <translation>Employee ID:</translation>
    </message>
    <message>
        <source>Phone Number:</source>
        <translation>Phone Number:</translation>
    </message>
    <message>
        <source>E-mail address:</source>
        <translation>E-mail address:</translation>
    </message>
    <message>
        <source>Department:</source>
        <translation>Department:</translation>
    </message>
    <message>
        <source>Comments:</source>
        <translation>Comments:</translation>
    </message>
    <message>
        <source>Change Password</source>
        <translation>Change Password</translation>
    </message>
    <message>
        <source>Old Password:</source>
        <translation>Old Password:</translation>
    </message>
    <message>
        <source>New Password:</source>
        <translation>New Password:</translation>
    </message>
    <message>
        <source>Confirm New Password:</source>
        <translation>Confirm New Password:</translation>
    </message>
    <message>
        <source>Note: The password change process may interrupt active file transfers. Please allow any ongoing file transfers to complete
before changing your password. Do you want to continue with the password change?</source>
        <translation>Note: The password change process may interrupt active file transfers. Please allow any ongoing file transfers to complete
before changing your password. Do you want to continue with the password change?</translation>
    </message>
    <message>
        <source>Your old password is incorrect.
Passwords are case sensitive, please make sure Caps Lock is off and try again.</source>
        <translation>Your old password is incorrect.
Passwords are case sensitive, please make sure Caps Lock is off and try again.</translation>
    </message>
    <message>
        <source>This password has already been used. Please try another password.</source>
        <translation>This password has already been used. Please try another password.</translation>
    </message>
    <message>
        <source>Password successfully changed.</source>
        <translation>Password successfully changed.</translation>
    </message>
    <message>
        <source>&amp;Password Settings</source>
        <translation>&amp;Password Settings</translation>
    </message>
    <message>
        <source>TRMC Cloud is not initialized yet.</source>
        <translation>TRMC Cloud is not initialized yet.</translation>
    </message>
    <message>
        <source>TRMC encountered an error and has stopped.</source>
        <translation>TRMC encountered an error and has stopped.</translation>
    </message>
    <message>
        <source>TRMC Cloud is currently disabled.</source>
        <translation>TRMC Cloud is currently disabled.</translation>
    </message>
    <message>
        <source>TRMC Cloud is waiting for server confirmation on registration.</source>
        <translation>TRMC Cloud is waiting for server confirmation on registration.</translation>
    </message>
    <message>
        <source>TRMC is up and running.</source>
        <translation>TRMC is up and running.</translation>
    </message>
    <message>
        <source>TRMC is idle.</source>
        <translation>TRMC is idle.</translation>
    </message>
    <message>
        <source>Enter TRMC Cloud Account ID:</source>
        <translation>Enter TRMC Cloud Account ID:</translation>
    </message>
    <message>
        <source>Do you want to apply these changes to TRMC?</source>
        <translation>Do you want to apply these changes to TRMC?</translation>
    </message>
    <message>
        <source>&amp;TRMC Cloud Settings</source>
        <translation>&amp;TRMC Cloud Settings</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>Keyboard</translation>
    </message>
    <message>
        <source>Tovarel Bastyn hardware-encrypted storage</source>
        <translation>Tovarel Bastyn hardware-encrypted storage</translation>
    </message>
</context>
<context>
    <name>NewProgressDlg</name>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Cancel</translation>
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
        <translation>About Tovarel Bastyn HDD Manager</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>About Dialog</source>
        <translation>About Dialog</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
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
        <translation>Configure connection settings</translation>
    </message>
    <message>
        <source>Set up your connection preferences.</source>
        <translation>Set up your connection preferences.</translation>
    </message>
    <message>
        <source>Proxy server needs authentication. Please provide your credentials :</source>
        <translation>Proxy server needs authentication. Please provide your credentials :</translation>
    </message>
    <message>
        <source>Address:</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>Type:</translation>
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
        <translation>User name:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>LoginDlg</name>
    <message>
        <source>Login Window</source>
        <translation>Login Window</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>&amp;Login</source>
        <translation>&amp;Login</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>Show customer info</source>
        <translation>Show customer info</translation>
    </message>
    <message>
        <source>Security Questions</source>
        <translation>Security Questions</translation>
    </message>
    <message>
        <source>Auto Run : </source>
        <translation>Auto Run : </translation>
    </message>
    <message>
        <source>SN:</source>
        <translation>SN:</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;If you close the application before the countdown completes, the timeout period will reset and you are required to wait the entire countdown period again.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;If you close the application before the countdown completes, the timeout period will reset and you are required to wait the entire countdown period again.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Forgot your password? The device can be reset. NOTE: All data from the device will be lost.</source>
        <translation>Forgot your password? The device can be reset. NOTE: All data from the device will be lost.</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
</context>
<context>
    <name>MTEXT</name>
    <message>
        <source>Login Dialog</source>
        <translation>Login Dialog</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>&amp;Login</source>
        <translation>&amp;Login</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>Auto Run : %s </source>
        <translation>Auto Run : %s </translation>
    </message>
    <message>
        <source>Forgot your password? The device can be reset. NOTE: All data from the device will be lost.</source>
        <translation>Forgot your password? The device can be reset. NOTE: All data from the device will be lost.</translation>
    </message>
    <message>
        <source>You have only one more attempt before all data on this device will be wiped.</source>
        <translation>You have only one more attempt before all data on this device will be wiped.</translation>
    </message>
    <message>
        <source>Beware! You have almost exceeded the allotted number of password retries.
One more incorrect retry and your device will be disabled!</source>
        <translation>Beware! You have almost exceeded the allotted number of password retries.
One more incorrect retry and your device will be disabled!</translation>
    </message>
    <message>
        <source>You have almost exceeded the maximum amount of password attempts.</source>
        <translation>You have almost exceeded the maximum amount of password attempts.</translation>
    </message>
    <message>
        <source>Your password does not match. Please try again.</source>
        <translation>Your password does not match. Please try again.</translation>
    </message>
    <message>
        <source>The allotted number of password retries has been exceeded!
Your password information, and data have all been deleted.</source>
        <translation>The allotted number of password retries has been exceeded!
Your password information, and data have all been deleted.</translation>
    </message>
    <message>
        <source>The maximum amount of password attempts has been reached.
The device has been disabled.</source>
        <translation>The maximum amount of password attempts has been reached.
The device has been disabled.</translation>
    </message>
    <message>
        <source>If you close the application before the countdown completes, the timeout period will reset and you are required to wait for %d seconds.</source>
        <translation>If you close the application before the countdown completes, the timeout period will reset and you are required to wait for %d seconds.</translation>
    </message>
    <message>
        <source>If you close the application before the countdown completes, the timeout period will reset and you are required to wait for %d minutes.</source>
        <translation>If you close the application before the countdown completes, the timeout period will reset and you are required to wait for %d minutes.</translation>
    </message>
    <message>
        <source>The maximum amount of offline login attempts has been reached.
The device has been disabled.</source>
        <translation>The maximum amount of offline login attempts has been reached.
The device has been disabled.</translation>
    </message>
    <message>
        <source>We could not format your Tovarel drive for first time use. Please format manually if needed.</source>
        <translation>We could not format your Tovarel drive for first time use. Please format manually if needed.</translation>
    </message>
    <message>
        <source>The process set for auto run failed to start. File not found.</source>
        <translation>The process set for auto run failed to start. File not found.</translation>
    </message>
    <message>
        <source>At this time you are required to change your password. Please follow the on screen instructions.</source>
        <translation>At this time you are required to change your password. Please follow the on screen instructions.</translation>
    </message>
    <message>
        <source>Your password was not updated. Tovarel Bastyn HDD Manager will now close.</source>
        <translation>Your password was not updated. Tovarel Bastyn HDD Manager will now close.</translation>
    </message>
    <message>
        <source>Your password needs to be updated to meet the requirements configured on your Tovarel drive.
Please click Ok to change your password on the next screen or click Later if you wish to change
the password later (You will be logged out from your Tovarel drive).</source>
        <translation>Your password needs to be updated to meet the requirements configured on your Tovarel drive.
Please click Ok to change your password on the next screen or click Later if you wish to change
the password later (You will be logged out from your Tovarel drive).</translation>
    </message>
</context>
<context>
    <name>KeyboardDlg</name>
    <message>
        <source>Del</source>
        <translation>Del</translation>
    </message>
    <message>
        <source>Caps Lock</source>
        <translation>Caps Lock</translation>
    </message>
    <message>
        <source>Shift</source>
        <translation>Shift</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Space</translation>
    </message>
    <message>
        <source>Shuffle</source>
        <translation>Shuffle</translation>
    </message>
</context>
<context>
    <name>MTEXT</name>
    <message>
        <source>Attention!</source>
        <translation>Attention!</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Success</translation>
    </message>
    <message>
        <source>Not enough permissions to extract application data on temporary folder!</source>
        <translation>Not enough permissions to extract application data on temporary folder!</translation>
    </message>
    <message>
        <source>Please close all Tovarel Bastyn HDD or Tovarel Updater applications before running the Tovarel Updater</source>
        <translation>Please close all Tovarel Bastyn HDD or Tovarel Updater applications before running the Tovarel Updater</translation>
    </message>
    <message>
        <source>The Tovarel Bastyn HDD Manager is still running.
Please close it and press &lt;Retry&gt;, or press &lt;Cancel&gt; to quit the updater.</source>
        <translation>The Tovarel Bastyn HDD Manager is still running.
Please close it and press &lt;Retry&gt;, or press &lt;Cancel&gt; to quit the updater.</translation>
    </message>
    <message>
        <source>Building devices list...</source>
        <translation>Building devices list...</translation>
    </message>
    <message>
        <source>Finding CD mount point for device %d of %d</source>
        <translation>Finding CD mount point for device %d of %d</translation>
    </message>
    <message>
        <source>The application on Bastyn device %s is compatible, but of a different kind.
Do you want to upgrade from %s to %s?</source>
        <translation>The application on Bastyn device %s is compatible, but of a different kind.
Do you want to upgrade from %s to %s?</translation>
    </message>
    <message>
        <source>The application on the device %s is of a different kind. Will not upgrade from %s to %s.</source>
        <translation>The application on the device %s is of a different kind. Will not upgrade from %s to %s.</translation>
    </message>
    <message>
        <source>Can not determine the application type on Bastyn device %s .
Will not upgrade.</source>
        <translation>Can not determine the application type on Bastyn device %s .
Will not upgrade.</translation>
    </message>
    <message>
        <source>The application on Bastyn device %s, is up to date.
Do you still want to update it anyway?</source>
        <translation>The application on Bastyn device %s, is up to date.
Do you still want to update it anyway?</translation>
    </message>
    <message>
        <source>The application on Bastyn device %s, has version %s, newer than the update version.
Upgrade will not be performed for this device.</source>
        <translation>The application on Bastyn device %s, has version %s, newer than the update version.
Upgrade will not be performed for this device.</translation>
    </message>
    <message>
        <source>You are attempting to update to a version which has not been evaluated by Common Criteria.  Do you wish to continue?</source>
        <translation>You are attempting to update to a version which has not been evaluated by Common Criteria.  Do you wish to continue?</translation>
    </message>
    <message>
        <source>Updating applications ...</source>
        <translation>Updating applications ...</translation>
    </message>
    <message>
        <source>Updating application on the device %s</source>
        <translation>Updating application on the device %s</translation>
    </message>
    <message>
        <source>Updating application on the device %s
This may take 15 minutes or more.</source>
        <translation>Updating application on the device %s
This may take 15 minutes or more.</translation>
    </message>
    <message>
        <source>Failed to update application on Bastyn device %s.
Error code returned: 0x%X</source>
        <translation>Failed to update application on Bastyn device %s.
Error code returned: 0x%X</translation>
    </message>
    <message>
        <source>Some settings on Bastyn device %s were lost when the device was removed during an earlier save,
and were reset:
%s</source>
        <translation>Some settings on Bastyn device %s were lost when the device was removed during an earlier save,
and were reset:
%s</translation>
    </message>
    <message>
        <source>Successfully updated application on Bastyn device(s) %s to version %s.
You need to replug the device(s) for the changes to take effect.</source>
        <translation>Successfully updated application on Bastyn device(s) %s to version %s.
You need to replug the device(s) for the changes to take effect.</translation>
    </message>
    <message>
        <source>TBMH Update Tool</source>
        <translation>TBMH Update Tool</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Review</source>
        <translation>Review</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Finish</translation>
    </message>
    <message>
        <source>&amp;Next</source>
        <translation>&amp;Next</translation>
    </message>
    <message>
        <source>Welcome to the TBMH Updater Tool!


Although it is unlikely updating your device will affect your data, we recommend you backup your data now as a precaution, then continue with the update.

Plug in the device(s) you want to update. Please push &lt;Next&gt; to continue or &lt;Cancel&gt; to exit.</source>
        <translation>Welcome to the TBMH Updater Tool!


Although it is unlikely updating your device will affect your data, we recommend you backup your data now as a precaution, then continue with the update.

Plug in the device(s) you want to update. Please push &lt;Next&gt; to continue or &lt;Cancel&gt; to exit.</translation>
    </message>
    <message>
        <source>***Repair mode is on***
</source>
        <translation>***Repair mode is on***
</translation>
    </message>
    <message>
        <source>Getting a list of connected devices ...</source>
        <translation>Getting a list of connected devices ...</translation>
    </message>
    <message>
        <source>The following Tovarel Bastyn HDD devices are connected to your computer:

%s

Please push &lt;Next&gt; to update the application on these devices to version %s or &lt;Cancel&gt; to exit.</source>
        <translation>The following Tovarel Bastyn HDD devices are connected to your computer:

%s

Please push &lt;Next&gt; to update the application on these devices to version %s or &lt;Cancel&gt; to exit.</translation>
    </message>
    <message>
        <source>No known-updateable devices are connected to the computer


You can plug-in some devices, click &lt;Back&gt; and try again or click &lt;Cancel&gt;</source>
        <translation>No known-updateable devices are connected to the computer


You can plug-in some devices, click &lt;Back&gt; and try again or click &lt;Cancel&gt;</translation>
    </message>
    <message>
        <source>Checking installed versions ...</source>
        <translation>Checking installed versions ...</translation>
    </message>
    <message>
        <source>No application was updated.


</source>
        <translation>No application was updated.


</translation>
    </message>
    <message>
        <source>One application was updated.
Please safely remove the device before using it again.

</source>
        <translation>One application was updated.
Please safely remove the device before using it again.

</translation>
    </message>
    <message>
        <source>%d applications were updated.
Please safely remove the devices before using them again.

</source>
        <translation>%d applications were updated.
Please safely remove the devices before using them again.

</translation>
    </message>
    <message>
        <source>To complete, please press the &lt;Finish&gt; button below.


Thank You,
-Team Tovarel</source>
        <translation>To complete, please press the &lt;Finish&gt; button below.


Thank You,
-Team Tovarel</translation>
    </message>
</context>
<context>
    <name>UpdaterWizardDlg</name>
    <message>
        <source>Tovarel Bastyn HDD Manager - Updater Wizard</source>
        <translation>Tovarel Bastyn HDD Manager - Updater Wizard</translation>
    </message>
    <message>
        <source>TBMH Update Tool</source>
        <translation>TBMH Update Tool</translation>
    </message>
    <message>
        <source>Prev</source>
        <translation>Prev</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>UpdaterPageStart</name>
    <message>
        <source>Welcome</source>
        <translation>Welcome</translation>
    </message>
</context>
<context>
    <name>UpdatePageConfirm</name>
    <message>
        <source>Please wait ...</source>
        <translation>Please wait ...</translation>
    </message>
</context>
<context>
    <name>UpdaterPageEnd</name>
    <message>
        <source>Your application was updated successfully!


To complete, please press the &lt;Finish&gt; button below.


Thank You,
-Team Tovarel</source>
        <translation>Your application was updated successfully!


To complete, please press the &lt;Finish&gt; button below.


Thank You,
-Team Tovarel</translation>
    </message>
</context>
<context>
    <name>ProxyOptionsDialog</name>
    <message>
        <source>Proxy Options</source>
        <translation>Proxy Options</translation>
    </message>
    <message>
        <source>We were unable to download important settings required to continue setting up your managed drive. Please choose from an option below</source>
        <translation>We were unable to download important settings required to continue setting up your managed drive. Please choose from an option below</translation>
    </message>
    <message>
        <source>Retry with Proxy</source>
        <translation>Retry with Proxy</translation>
    </message>
    <message>
        <source>Retry Without proxy</source>
        <translation>Retry Without proxy</translation>
    </message>
    <message>
        <source>Close Setup</source>
        <translation>Close Setup</translation>
    </message>
    <message>
        <source>Connection failed.</source>
        <translation>Connection failed.</translation>
    </message>
</context>
<context>
    <name>SetupPageUserInfo</name>
    <message>
        <source>Set User Info</source>
        <translation>Set User Info</translation>
    </message>
    <message>
        <source>Device Name:</source>
        <translation>Device Name:</translation>
    </message>
    <message>
        <source>Employee ID:</source>
        <translation>Employee ID:</translation>
    </message>
    <message>
        <source>Phone Number:</source>
        <translation>Phone Number:</translation>
    </message>
    <message>
        <source>E-mail address:</source>
        <translation>E-mail address:</translation>
    </message>
    <message>
        <source>Department:</source>
        <translation>Department:</translation>
    </message>
    <message>
        <source>Comments:</source>
        <translation>Comments:</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
</context>
<context>
    <name>ConfigurationPageUserInfo</name>
    <message>
        <source>Set Contact Information</source>
        <translation>Set Contact Information</translation>
    </message>
    <message>
        <source>Device Name:</source>
        <translation>Device Name:</translation>
    </message>
    <message>
        <source>Employee ID:</source>
        <translation>Employee ID:</translation>
    </message>
    <message>
        <source>Phone Number:</source>
        <translation>Phone Number:</translation>
    </message>
    <message>
        <source>E-mail address:</source>
        <translation>E-mail address:</translation>
    </message>
    <message>
        <source>Department:</source>
        <translation>Department:</translation>
    </message>
    <message>
        <source>Comments:</source>
        <translation>Comments:</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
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
        <translation>Customer information</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Phone Number:</source>
        <translation>Phone Number:</translation>
    </message>
    <message>
        <source>E-Mail:</source>
        <translation>E-Mail:</translation>
    </message>
    <message>
        <source>Department:</source>
        <translation>Department:</translation>
    </message>
    <message>
        <source>Comments:</source>
        <translation>Comments:</translation>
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
        <translation>Could not contact server! Antivirus database will not be updated.</translation>
    </message>
    <message>
        <source>Antivirus scanner initialized successfully!</source>
        <translation>Antivirus scanner initialized successfully!</translation>
    </message>
    <message>
        <source>Antivirus is currently being updated and the antivirus engine has not yet been initialized.
The scan engine will start once the antivirus definitions have been downloaded.</source>
        <translation>Antivirus is currently being updated and the antivirus engine has not yet been initialized.
The scan engine will start once the antivirus definitions have been downloaded.</translation>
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
        <translation>A detection or disinfection plugin encountered a system error
(cannot allocate memory or disk space for temporary files)</translation>
    </message>
    <message>
        <source>Antivirus is already up to date.</source>
        <translation>Antivirus is already up to date.</translation>
    </message>
    <message>
        <source>Antivirus is now up to date.</source>
        <translation>Antivirus is now up to date.</translation>
    </message>
    <message>
        <source>Antivirus is checking for updates...
(Meanwhile is still active.)</source>
        <translation>Antivirus is checking for updates...
(Meanwhile is still active.)</translation>
    </message>
    <message>
        <source>Antivirus database is downloading.
Antivirus will start once the download is finished.</source>
        <translation>Antivirus database is downloading.
Antivirus will start once the download is finished.</translation>
    </message>
    <message>
        <source>Antivirus reported an unknown error.</source>
        <translation>Antivirus reported an unknown error.</translation>
    </message>
    <message>
        <source>Failed with error code: 0x%X</source>
        <translation>Failed with error code: 0x%X</translation>
    </message>
    <message>
        <source>Your device is full.
Antivirus update could not be performed.
Please free up some space on your device to benefit from the Antivirus features.</source>
        <translation>Your device is full.
Antivirus update could not be performed.
Please free up some space on your device to benefit from the Antivirus features.</translation>
    </message>
    <message>
        <source>The write protect switch is currently enabled. In order to download the latest antivirus definitions, please change it to the unlock position.</source>
        <translation>The write protect switch is currently enabled. In order to download the latest antivirus definitions, please change it to the unlock position.</translation>
    </message>
    <message>
        <source>The scanner instance cannot be shut down since it is
running active scan or database record enumeration.</source>
        <translation>The scanner instance cannot be shut down since it is
running active scan or database record enumeration.</translation>
    </message>
    <message>
        <source>DestroyInstance error: SCAN_ERROR_SHAREDMEM_MAPPING</source>
        <translation>DestroyInstance error: SCAN_ERROR_SHAREDMEM_MAPPING</translation>
    </message>
    <message>
        <source>Scan failed on this file!</source>
        <translation>Scan failed on this file!</translation>
    </message>
    <message>
        <source>Disinfection failed on this file!</source>
        <translation>Disinfection failed on this file!</translation>
    </message>
    <message>
        <source>Couldn't access the given path!</source>
        <translation>Couldn't access the given path!</translation>
    </message>
    <message>
        <source>The antivirus is busy!
Please wait until the current scan is done and try again!</source>
        <translation>The antivirus is busy!
Please wait until the current scan is done and try again!</translation>
    </message>
    <message>
        <source>Info: The scanning was stopped</source>
        <translation>Info: The scanning was stopped</translation>
    </message>
    <message>
        <source>Info: Av internal error. Please report</source>
        <translation>Info: Av internal error. Please report</translation>
    </message>
    <message>
        <source>Info: Maximum number of scanned files reached</source>
        <translation>Info: Maximum number of scanned files reached</translation>
    </message>
    <message>
        <source>Info: Maximum number of levels inside archive reached</source>
        <translation>Info: Maximum number of levels inside archive reached</translation>
    </message>
    <message>
        <source>Info: Av reached maximum reserved scan bytes</source>
        <translation>Info: Av reached maximum reserved scan bytes</translation>
    </message>
    <message>
        <source>Real time scanner missed some disk changes.
It is recommended that you restart the application and make a manual
Antivirus Scan of your security partition.</source>
        <translation>Real time scanner missed some disk changes.
It is recommended that you restart the application and make a manual
Antivirus Scan of your security partition.</translation>
    </message>
    <message>
        <source>Antivirus will be disabled. (Cannot bring virus definitions while application works offline.)</source>
        <translation>Antivirus will be disabled. (Cannot bring virus definitions while application works offline.)</translation>
    </message>
    <message>
        <source>Antivirus will be disabled. (Cannot bring virus definitions while updates are disabled.)</source>
        <translation>Antivirus will be disabled. (Cannot bring virus definitions while updates are disabled.)</translation>
    </message>
    <message>
        <source>Antivirus default action failed for object:
%s
Threat: %s</source>
        <translation>Antivirus default action failed for object:
%s
Threat: %s</translation>
    </message>
    <message>
        <source>Failed to abort scanning at object:
%s
Threat: %s</source>
        <translation>Failed to abort scanning at object:
%s
Threat: %s</translation>
    </message>
    <message>
        <source>Disinfection or deletion failed on path:
%s
Threat: %s</source>
        <translation>Disinfection or deletion failed on path:
%s
Threat: %s</translation>
    </message>
    <message>
        <source>Failed to rename
%s
Threat: %s</source>
        <translation>Failed to rename
%s
Threat: %s</translation>
    </message>
    <message>
        <source>Failed to delete
%s
Threat: %s</source>
        <translation>Failed to delete
%s
Threat: %s</translation>
    </message>
    <message>
        <source>Failed to copy to quarantine
%s
Threat: %s</source>
        <translation>Failed to copy to quarantine
%s
Threat: %s</translation>
    </message>
    <message>
        <source>Failed to move to quarantine
%s
Threat: %s</source>
        <translation>Failed to move to quarantine
%s
Threat: %s</translation>
    </message>
    <message>
        <source>Failed to copy and archive to quarantine
%s
Threat: %s</source>
        <translation>Failed to copy and archive to quarantine
%s
Threat: %s</translation>
    </message>
    <message>
        <source>Failed to move and archive to quarantine
%s
Threat: %s</source>
        <translation>Failed to move and archive to quarantine
%s
Threat: %s</translation>
    </message>
    <message>
        <source>Disinfection failed on path:
%s
Threat: %s</source>
        <translation>Disinfection failed on path:
%s
Threat: %s</translation>
    </message>
    <message>
        <source>File was disinfected:
%s
Threat: %s</source>
        <translation>File was disinfected:
%s
Threat: %s</translation>
    </message>
    <message>
        <source>Infected file was deleted:
%s
Threat: %s</source>
        <translation>Infected file was deleted:
%s
Threat: %s</translation>
    </message>
    <message>
        <source>Infected file was moved:
%s
Threat: %s</source>
        <translation>Infected file was moved:
%s
Threat: %s</translation>
    </message>
    <message>
        <source>Move failed for infected file:
%s
Threat: %s</source>
        <translation>Move failed for infected file:
%s
Threat: %s</translation>
    </message>
    <message>
        <source>Could not update archive. This file remains infected inside archive:
%s
Threat: %s</source>
        <translation>Could not update archive. This file remains infected inside archive:
%s
Threat: %s</translation>
    </message>
    <message>
        <source>Could not scan file because is password protected %s
Threat: %s</source>
        <translation>Could not scan file because is password protected %s
Threat: %s</translation>
    </message>
    <message>
        <source>Viral status of file is unknown
%s
Threat: %s</source>
        <translation>Viral status of file is unknown
%s
Threat: %s</translation>
    </message>
    <message>
        <source>Antivirus action failed for object:
%s
Threat: %s</source>
        <translation>Antivirus action failed for object:
%s
Threat: %s</translation>
    </message>
</context>
<context>
    <name>AntivirusScanInfoDlg</name>
    <message>
        <source>Scan Log</source>
        <translation>Scan Log</translation>
    </message>
    <message>
        <source>Path:</source>
        <translation>Path:</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Threat</source>
        <translation>Threat</translation>
    </message>
    <message>
        <source>Initial state</source>
        <translation>Initial state</translation>
    </message>
    <message>
        <source>Final state</source>
        <translation>Final state</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>no action</source>
        <translation>no action</translation>
    </message>
</context>
<context>
    <name>AntivirusDlg</name>
    <message>
        <source>Antivirus Dialog</source>
        <translation>Antivirus Dialog</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>&amp;Scan Device</source>
        <translation>&amp;Scan Device</translation>
    </message>
    <message>
        <source>&amp;Scan Path</source>
        <translation>&amp;Scan Path</translation>
    </message>
    <message>
        <source>&amp;Scan File</source>
        <translation>&amp;Scan File</translation>
    </message>
</context>
<context>
    <name>AntivirusTab</name>
    <message>
        <source>Antivirus Tab</source>
        <translation>Antivirus Tab</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Path</translation>
    </message>
    <message>
        <source>Device: </source>
        <translation>Device: </translation>
    </message>
    <message>
        <source>Path: </source>
        <translation>Path: </translation>
    </message>
    <message>
        <source>File: </source>
        <translation>File: </translation>
    </message>
    <message>
        <source>Start Scan</source>
        <translation>Start Scan</translation>
    </message>
    <message>
        <source>Resume Scan</source>
        <translation>Resume Scan</translation>
    </message>
    <message>
        <source>Pause Scan</source>
        <translation>Pause Scan</translation>
    </message>
    <message>
        <source>Stop Scan</source>
        <translation>Stop Scan</translation>
    </message>
    <message>
        <source>Action For Infected Files</source>
        <translation>Action For Infected Files</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Disinfect</source>
        <translation>Disinfect</translation>
    </message>
    <message>
        <source>Note: Cleaning the infection may take a few minutes on some systems. If clean fails, infected file(s) will be deleted</source>
        <translation>Note: Cleaning the infection may take a few minutes on some systems. If clean fails, infected file(s) will be deleted</translation>
    </message>
    <message>
        <source>Scan Results</source>
        <translation>Scan Results</translation>
    </message>
    <message>
        <source>Scanned files:</source>
        <translation>Scanned files:</translation>
    </message>
    <message>
        <source>Viruses found:</source>
        <translation>Viruses found:</translation>
    </message>
    <message>
        <source>Clean files:</source>
        <translation>Clean files:</translation>
    </message>
    <message>
        <source>Spyware found:</source>
        <translation>Spyware found:</translation>
    </message>
    <message>
        <source>Infected files:</source>
        <translation>Infected files:</translation>
    </message>
    <message>
        <source>Adwares found:</source>
        <translation>Adwares found:</translation>
    </message>
    <message>
        <source>Files with unknown
 scan status:</source>
        <translation>Files with unknown
 scan status:</translation>
    </message>
    <message>
        <source>Unknown threats
 found:</source>
        <translation>Unknown threats
 found:</translation>
    </message>
    <message>
        <source>View Scan Log</source>
        <translation>View Scan Log</translation>
    </message>
    <message>
        <source>Pick a Directory:</source>
        <translation>Pick a Directory:</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>Open File</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>All Files (*)</translation>
    </message>
    <message>
        <source>Attention!</source>
        <translation>Attention!</translation>
    </message>
    <message>
        <source>The current scan was successfully paused!</source>
        <translation>The current scan was successfully paused!</translation>
    </message>
    <message>
        <source>The current scan was successfully resumed!</source>
        <translation>The current scan was successfully resumed!</translation>
    </message>
    <message>
        <source>Scan completed.</source>
        <translation>Scan completed.</translation>
    </message>
    <message>
        <source>The current scan was successfully stopped!</source>
        <translation>The current scan was successfully stopped!</translation>
    </message>
</context>
<context>
    <name>MTEXT</name>
    <message>
        <source>Initializing parameters...</source>
        <translation>Initializing parameters...</translation>
    </message>
    <message>
        <source>Welcome to your Tovarel drive. If this is the first time you are using this drive, click the New Drive Setup button below.
This option will set a new password on the drive, and any existing data will be irrecoverable.
If this drive was setup previously and should have a password set on it,
please click the Login to Drive button to enter your password.</source>
        <translation>Welcome to your Tovarel drive. If this is the first time you are using this drive, click the New Drive Setup button below.
This option will set a new password on the drive, and any existing data will be irrecoverable.
If this drive was setup previously and should have a password set on it,
please click the Login to Drive button to enter your password.</translation>
    </message>
    <message>
        <source>The Setup Wizard did not complete. Your device is not yet configured.
Please try again by running the Tovarel Bastyn HDD Manager application or re-plugging your Tovarel device.</source>
        <translation>The Setup Wizard did not complete. Your device is not yet configured.
Please try again by running the Tovarel Bastyn HDD Manager application or re-plugging your Tovarel device.</translation>
    </message>
    <message>
        <source>The drive was removed while its settings were being saved. These settings were reset to their defaults:
%1</source>
        <translation>The drive was removed while its settings were being saved. These settings were reset to their defaults:
%1</translation>
    </message>
    <message>
        <source>Device Control is not running. Application will close now. Please contact your administrator to access this device without Device Control.</source>
        <translation>Device Control is not running. Application will close now. Please contact your administrator to access this device without Device Control.</translation>
    </message>
    <message>
        <source>Timeout reached.</source>
        <translation>Timeout reached.</translation>
    </message>
    <message>
        <source>Retrying... Timeout in %1 seconds</source>
        <translation>Retrying... Timeout in %1 seconds</translation>
    </message>
    <message>
        <source>Timeout in %1 seconds</source>
        <translation>Timeout in %1 seconds</translation>
    </message>
    <message>
        <source>Initializing USB...</source>
        <translation>Initializing USB...</translation>
    </message>
    <message>
        <source>Searching for USB device...</source>
        <translation>Searching for USB device...</translation>
    </message>
    <message>
        <source>USB initialization failed.</source>
        <translation>USB initialization failed.</translation>
    </message>
    <message>
        <source>Enumerating USB devices...</source>
        <translation>Enumerating USB devices...</translation>
    </message>
    <message>
        <source>Initializing the USB device can take
up to two minutes as a Windows restricted user...</source>
        <translation>Initializing the USB device can take
up to two minutes as a Windows restricted user...</translation>
    </message>
    <message>
        <source>Initializing USB Engine...</source>
        <translation>Initializing USB Engine...</translation>
    </message>
    <message>
        <source>The USB device timed out. Please try again by restarting the application.</source>
        <translation>The USB device timed out. Please try again by restarting the application.</translation>
    </message>
    <message>
        <source>Verify that the application was launched from
CD-Rom partition [%1]</source>
        <translation>Verify that the application was launched from
CD-Rom partition [%1]</translation>
    </message>
    <message>
        <source>Succeeded.</source>
        <translation>Succeeded.</translation>
    </message>
    <message>
        <source>This application can only run if is launched from the CD-ROM partition of the USB device.</source>
        <translation>This application can only run if is launched from the CD-ROM partition of the USB device.</translation>
    </message>
    <message>
        <source>The drive type cannot be determined.</source>
        <translation>The drive type cannot be determined.</translation>
    </message>
    <message>
        <source>The root path is invalid.</source>
        <translation>The root path is invalid.</translation>
    </message>
    <message>
        <source>Unrecognized drive type.</source>
        <translation>Unrecognized drive type.</translation>
    </message>
    <message>
        <source>The application failed to determine if letter %1 belongs to a CD-ROM drive.
Please make sure that this drive letter is still available, and then restart the application.</source>
        <translation>The application failed to determine if letter %1 belongs to a CD-ROM drive.
Please make sure that this drive letter is still available, and then restart the application.</translation>
    </message>
    <message>
        <source>USB enumeration succeeded.</source>
        <translation>USB enumeration succeeded.</translation>
    </message>
    <message>
        <source>Device is not ready yet</source>
        <translation>Device is not ready yet</translation>
    </message>
    <message>
        <source>Device was not found in enumeration.</source>
        <translation>Device was not found in enumeration.</translation>
    </message>
    <message>
        <source>USB enumeration unfinished.</source>
        <translation>USB enumeration unfinished.</translation>
    </message>
    <message>
        <source>Refreshing USB device list...</source>
        <translation>Refreshing USB device list...</translation>
    </message>
    <message>
        <source>Waiting for Windows hardware changes...</source>
        <translation>Waiting for Windows hardware changes...</translation>
    </message>
    <message>
        <source>Please close the application before unplugging by using the Unmount Tovarel Bastyn HDD option in the system tray.
Otherwise you risk data loss or corruption.</source>
        <translation>Please close the application before unplugging by using the Unmount Tovarel Bastyn HDD option in the system tray.
Otherwise you risk data loss or corruption.</translation>
    </message>
    <message>
        <source>Saving language settings ...</source>
        <translation>Saving language settings ...</translation>
    </message>
    <message>
        <source>Contacting the live update server...</source>
        <translation>Contacting the live update server...</translation>
    </message>
    <message>
        <source>Could not contact the live update server</source>
        <translation>Could not contact the live update server</translation>
    </message>
    <message>
        <source>You have the latest version available.</source>
        <translation>You have the latest version available.</translation>
    </message>
    <message>
        <source>There is a new version of the application available for download: %1.
Do you want to upgrade to this version?</source>
        <translation>There is a new version of the application available for download: %1.
Do you want to upgrade to this version?</translation>
    </message>
    <message>
        <source>Downloading the update...</source>
        <translation>Downloading the update...</translation>
    </message>
    <message>
        <source>Failed to download the update.</source>
        <translation>Failed to download the update.</translation>
    </message>
    <message>
        <source>The new version of the application was downloaded locally. The current application will close itself now, and the upgrade process will be launched.</source>
        <translation>The new version of the application was downloaded locally. The current application will close itself now, and the upgrade process will be launched.</translation>
    </message>
    <message>
        <source>An error occurred when trying to launch the upgrade process</source>
        <translation>An error occurred when trying to launch the upgrade process</translation>
    </message>
    <message>
        <source>Data was successfully erased. Tovarel Bastyn HDD Manager will now close itself.</source>
        <translation>Data was successfully erased. Tovarel Bastyn HDD Manager will now close itself.</translation>
    </message>
    <message>
        <source>&amp;Explore Security Drive (%1)</source>
        <translation>&amp;Explore Security Drive (%1)</translation>
    </message>
    <message>
        <source>&amp;Security Settings...</source>
        <translation>&amp;Security Settings...</translation>
    </message>
    <message>
        <source>Check for Updates...</source>
        <translation>Check for Updates...</translation>
    </message>
    <message>
        <source>&amp;Quick Start Guide</source>
        <translation>&amp;Quick Start Guide</translation>
    </message>
    <message>
        <source>Bastyn User &amp;Manual</source>
        <translation>Bastyn User &amp;Manual</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>&amp;Unmount Tovarel Bastyn HDD</source>
        <translation>&amp;Unmount Tovarel Bastyn HDD</translation>
    </message>
    <message>
        <source>Connection Settings</source>
        <translation>Connection Settings</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>&amp;Language</translation>
    </message>
    <message>
        <source>The proxy address, user name and password cannot contain the character &quot;|&quot;. The connection settings were not saved.</source>
        <translation>The proxy address, user name and password cannot contain the character &quot;|&quot;. The connection settings were not saved.</translation>
    </message>
    <message>
        <source>The Tovarel Bastyn HDD Manager application was not closed properly last time.
This can happen when you unplug the device without first unmounting the secure drive.
Please close the application before unplugging by using the Unmount Tovarel Bastyn HDD option in the task bar.
Otherwise you risk data loss or corruption.</source>
        <translation>The Tovarel Bastyn HDD Manager application was not closed properly last time.
This can happen when you unplug the device without first unmounting the secure drive.
Please close the application before unplugging by using the Unmount Tovarel Bastyn HDD option in the task bar.
Otherwise you risk data loss or corruption.</translation>
    </message>
    <message>
        <source>%1
(Original cause:
%2)</source>
        <translation>%1
(Original cause:
%2)</translation>
    </message>
    <message>
        <source>Failed to deny access to the secure partition.
Some applications are still accessing the device, please close them.

Do you want to force access denial to the secure partition? (Not recommended).</source>
        <translation>Failed to deny access to the secure partition.
Some applications are still accessing the device, please close them.

Do you want to force access denial to the secure partition? (Not recommended).</translation>
    </message>
    <message>
        <source>Failed to force deny access to the secure partition.
Some applications are still accessing the device, please close them.</source>
        <translation>Failed to force deny access to the secure partition.
Some applications are still accessing the device, please close them.</translation>
    </message>
</context>
</TS>
