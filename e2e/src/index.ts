// The end-to-end harness: a private desktop, WebKitWebDriver, the program, and what a person sees of it.
export * from "./app.ts";
export * from "./config.ts";
export * from "./services.ts";
export * from "./suite.ts";
export * from "./wait.ts";
export * from "./x11.ts";
export * from "./local-services.ts";
export * from "./ui.ts";
