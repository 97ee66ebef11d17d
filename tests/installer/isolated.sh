# Sourced first by the installer tests, with here set to their folder and display to yes or no:
# runs the script again in a network namespace of its own (tests/wine/in-private-network) and,
# with display=yes, on an X server of its own (tests/support/with-display).
if [ "${CHRONEX_IN_PRIVATE_NETWORK:-}" != 1 ]; then
    exec "$here/../wine/in-private-network" "$0" "$@"
fi
if [ "$display" = yes ] && [ "${CHRONEX_INSTALLER_ON_OWN_X_SERVER:-}" != 1 ]; then
    export CHRONEX_INSTALLER_ON_OWN_X_SERVER=1
    exec "$here/../support/with-display" "$0" "$@"
fi
