import type { Plugin } from "vite";

/** Vite plugin that generates the language model module before the build or test run starts. */
export declare function languageModelPlugin(): Plugin;
