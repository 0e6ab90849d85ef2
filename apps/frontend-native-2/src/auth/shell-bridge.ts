// The shell's command bridge as the authentication client and the window frame use it.
export { invoke, osType } from "@sundew/desktop-bridge";
