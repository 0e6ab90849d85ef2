# Build settings of the "prod" environment: every value must be given for a shipped build.
set(SUNDEW_IDENTIFIER "app.sundew.notes" CACHE STRING "Application identifier (reverse-domain name)")
set(SUNDEW_PUBLISHABLE_KEY "" CACHE STRING "Publishable key of the authentication service")
set(SUNDEW_UPDATE_ENDPOINT "" CACHE STRING "Update check address (https://<host>/api/update)")
set(SUNDEW_MINISIGN_PUBKEY_FILE "" CACHE FILEPATH "minisign public key file of update packages")
set(SUNDEW_MINISIGN_PUBKEY "" CACHE STRING "minisign public key as base64 of its key file")
set(SUNDEW_EXTRA_CA_FILE "" CACHE FILEPATH "Extra trusted CA bundle (none in a shipped build)")
set(SUNDEW_AUTHORS "sundew" CACHE STRING "Package authors")
