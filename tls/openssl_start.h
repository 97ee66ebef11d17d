// OpenSSL started once, before anything else of it runs, for what the key exchange needs.
#pragma once

// Loads the system's OpenSSL configuration (its policy on protocols, groups and ciphers holds
// for every handshake), and leaves out what the programs never use: OpenSSL's error texts, and
// its teardown at exit, which frees what the process's end frees anyway. Any thread, any number
// of times; only the first call starts it. False if OpenSSL could not start (a configuration
// that cannot be read, say).
bool StartOpenSsl();
