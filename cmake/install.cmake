# Installing the programs.
install(TARGETS chronex-sync Chronex RUNTIME DESTINATION bin)
