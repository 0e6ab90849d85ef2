# Build settings of the "dev" environment: the local stand-in services on loopback.
set(_secrets "${CMAKE_CURRENT_LIST_DIR}/../../../../.dev-secrets")
get_filename_component(_secrets "${_secrets}" ABSOLUTE)

set(SUNDEW_IDENTIFIER "app.sundew.notes" CACHE STRING "Application identifier (reverse-domain name)")
# "pk_test_" + base64("127.0.0.1:4201$"): the local authentication stand-in.
set(SUNDEW_PUBLISHABLE_KEY "pk_test_MTI3LjAuMC4xOjQyMDEk" CACHE STRING "Publishable key of the authentication service")
set(SUNDEW_UPDATE_ENDPOINT "https://127.0.0.1:4203/api/update" CACHE STRING "Update check address")
set(SUNDEW_MINISIGN_PUBKEY_FILE "${_secrets}/minisign.pub" CACHE FILEPATH "minisign public key file of update packages (optional)")
set(SUNDEW_MINISIGN_PUBKEY "" CACHE STRING "minisign public key as base64 of its key file; empty = read SUNDEW_MINISIGN_PUBKEY_FILE")
set(SUNDEW_EXTRA_CA_FILE "${_secrets}/ca.pem" CACHE FILEPATH "Extra trusted CA bundle for the HTTP commands (empty = system store only)")
set(SUNDEW_AUTHORS "sundew" CACHE STRING "Package authors")
