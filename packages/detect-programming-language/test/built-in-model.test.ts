// Runs the package's own detector with the real model on TensorFlow.js's CPU back end.
import * as tf from "@tensorflow/tfjs-core";
import { detectProgrammingLanguage, init } from "../src/index.ts";
import { metricsOf, recordPackageLogs, textOf } from "./log-records.ts";

const records = recordPackageLogs();

const PYTHON = `import os
import sys


def count_lines(path):
    with open(path, encoding="utf-8") as handle:
        return sum(1 for _ in handle)


def main(argv):
    total = 0
    for name in argv[1:]:
        if os.path.isfile(name):
            total += count_lines(name)
    print(f"{total} lines")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
`;

describe("the built-in model", () => {
  // Kept first: the package's model is loaded once for the whole file.
  it("answers null with 'Model not loaded' before init", async () => {
    expect(await detectProgrammingLanguage(PYTHON)).toBeNull();
    const record = records.find((r) => textOf(r) === "Model not loaded");
    expect(record?.level).toBe("error");
    expect(record?.properties.error).toEqual(new Error("Model not loaded"));
  });

  it("loads on the CPU back end and logs each step", async () => {
    await init();
    expect(tf.getBackend()).toBe("cpu");
    expect(records.map(textOf)).toEqual([
      "ML-DPL: Initializing programming language detection",
      "ML-DPL: Tensorflow ready",
      "ML-DPL: language detection model loaded",
    ]);
    // Later calls await the same loading and log nothing.
    await init();
    expect(records).toHaveLength(3);
  });

  it("recognises Python as py", async () => {
    const result = await detectProgrammingLanguage(PYTHON);
    expect(result?.language).toBe("py");
    expect(result?.confidence).toBeGreaterThan(0.1);
    expect(result?.confidence).toBeLessThanOrEqual(1);
    expect(metricsOf(records).map((r) => r.properties.success)).toEqual([true]);
  });

  it("classifies the CR LF form exactly like the LF form", async () => {
    const lf = await detectProgrammingLanguage(PYTHON);
    const crlf = await detectProgrammingLanguage(PYTHON.replaceAll("\n", "\r\n"));
    expect(crlf).toEqual(lf);
    expect(crlf?.language).toBe("py");
  });

  it("skips a 19-character text without running the model", async () => {
    expect(await detectProgrammingLanguage("print(sum([1, 2]))\n")).toBeNull();
    expect(records.map(textOf)).toEqual(["Text too short, skipping language detection"]);
    expect(metricsOf(records)).toEqual([]);
  });

  it("runs the model on a 20-character text", async () => {
    await detectProgrammingLanguage("print(sum([1, 2, 3]))");
    expect(metricsOf(records)).toHaveLength(1);
  });

  it("leaves no tensors behind after a detection", async () => {
    await detectProgrammingLanguage(PYTHON);
    const before = tf.memory().numTensors;
    await detectProgrammingLanguage(PYTHON);
    expect(tf.memory().numTensors).toBe(before);
  });
});
