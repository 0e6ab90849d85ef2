import * as tf from "@tensorflow/tfjs-core";
import "@tensorflow/tfjs-backend-cpu";
import { loadGraphModel, type GraphModel } from "@tensorflow/tfjs-converter";
import { base64ToArrayBuffer } from "./base64.ts";
import { MODEL_INPUT, MODEL_OUTPUT_CLASSES, MODEL_OUTPUT_SCORES } from "./constants.ts";
import { InMemoryIOHandler } from "./in-memory-io-handler.ts";
import { logger } from "./logger.ts";
import { MODEL_DESCRIPTION, MODEL_WEIGHTS_BASE64 } from "./generated/model-data.js";
import type { LanguageScorer, ModelOutput } from "./scorer.ts";

// Decoded once, when the package loads; every later load reuses the buffer.
const MODEL_WEIGHTS = base64ToArrayBuffer(MODEL_WEIGHTS_BASE64);

async function runModel(model: GraphModel, text: string): Promise<ModelOutput> {
  const input = tf.tensor1d([text], "string");
  let outputs: tf.Tensor[] = [];
  try {
    const result = await model.executeAsync(
      { [MODEL_INPUT]: input },
      [MODEL_OUTPUT_SCORES, MODEL_OUTPUT_CLASSES],
    );
    outputs = Array.isArray(result) ? result : [result];
    const [scores, classes] = outputs;
    return {
      scores: scores ? ((await scores.data()) as Float32Array) : undefined,
      labels: classes ? ((await classes.data()) as unknown as string[]) : undefined,
    };
  } finally {
    input.dispose();
    for (const output of outputs) output?.dispose();
  }
}

/** Loads the built-in model on TensorFlow.js's CPU back end. */
export async function loadGraphModelScorer(): Promise<LanguageScorer> {
  logger().info("ML-DPL: Initializing programming language detection");
  await tf.setBackend("cpu");
  await tf.ready();
  logger().info("ML-DPL: Tensorflow ready");
  const model = await loadGraphModel(new InMemoryIOHandler(MODEL_DESCRIPTION, MODEL_WEIGHTS), {
    strict: true,
  });
  logger().info("ML-DPL: language detection model loaded");
  return { score: (text) => runModel(model, text) };
}
