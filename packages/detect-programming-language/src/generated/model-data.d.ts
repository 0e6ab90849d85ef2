// Types of the generated module model-data.js (written by scripts/generate-model.mjs).
import type { io } from "@tensorflow/tfjs-core";

/** The published model description (graph topology, signature, weights manifest). */
export declare const MODEL_DESCRIPTION: io.ModelJSON;
/** The model's weight bytes as base64 text (standard alphabet, no padding). */
export declare const MODEL_WEIGHTS_BASE64: string;
