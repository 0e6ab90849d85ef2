import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import type { io } from "@tensorflow/tfjs-core";
import { renderModule } from "../scripts/generate-model.mjs";
import { base64ToArrayBuffer } from "../src/base64.ts";
import { InMemoryIOHandler } from "../src/in-memory-io-handler.ts";
import { MODEL_DESCRIPTION, MODEL_WEIGHTS_BASE64 } from "../src/generated/model-data.js";

const require = createRequire(import.meta.url);
const descriptionPath = require.resolve("@vscode/vscode-languagedetection/model/model.json");
const weightsPath = descriptionPath.replace(/model\.json$/, "group1-shard1of1.bin");

describe("the generated model module", () => {
  it("carries the weights as 954,544 characters of unpadded standard base64", () => {
    expect(MODEL_WEIGHTS_BASE64).toHaveLength(954_544);
    expect(MODEL_WEIGHTS_BASE64).toMatch(/^[A-Za-z0-9+/]+$/);
  });

  it("decodes to exactly the published weights shard", () => {
    const decoded = new Uint8Array(base64ToArrayBuffer(MODEL_WEIGHTS_BASE64));
    expect(decoded.byteLength).toBe(715_908);
    expect(Buffer.from(decoded).equals(readFileSync(weightsPath))).toBe(true);
  });

  it("carries the published description", () => {
    expect(MODEL_DESCRIPTION).toEqual(JSON.parse(readFileSync(descriptionPath, "utf8")));
    expect(MODEL_DESCRIPTION).toMatchObject({
      format: "graph-model",
      generatedBy: "2.5.0",
      convertedBy: "TensorFlow.js Converter v3.7.0",
    });
  });

  it.each([
    ["a shard of another size", { format: "graph-model" }, 715_907, /715907 bytes/],
    ["another format", { format: "layers-model" }, 715_908, /Unexpected model format/],
  ])("refuses to generate from %s", (_name, override, size, message) => {
    const description = { ...JSON.parse(readFileSync(descriptionPath, "utf8")), ...override };
    expect(() => renderModule(JSON.stringify(description), new Uint8Array(size))).toThrow(message);
  });
});

describe("InMemoryIOHandler", () => {
  const weights = new Uint8Array([1, 2, 3]).buffer;
  const spec = (name: string): io.WeightsManifestEntry => ({ name, shape: [1], dtype: "float32" });

  it("joins the weight lists of all manifest groups in order and passes the fields it has", async () => {
    const description: io.ModelJSON = {
      modelTopology: { node: [] },
      weightsManifest: [
        { paths: ["a.bin"], weights: [spec("first"), spec("second")] },
        { paths: ["b.bin"], weights: [spec("third")] },
      ],
      format: "graph-model",
      generatedBy: "2.5.0",
      convertedBy: "converter",
      signature: { inputs: {} },
      modelInitializer: { node: [] },
    };
    const artifacts = await new InMemoryIOHandler(description, weights).load();
    expect(artifacts.weightSpecs?.map((w) => w.name)).toEqual(["first", "second", "third"]);
    expect(artifacts.weightData).toBe(weights);
    expect(artifacts).toMatchObject({
      modelTopology: { node: [] },
      format: "graph-model",
      generatedBy: "2.5.0",
      convertedBy: "converter",
      signature: { inputs: {} },
      modelInitializer: { node: [] },
    });
    expect(artifacts).not.toHaveProperty("trainingConfig");
    expect(artifacts).not.toHaveProperty("userDefinedMetadata");
    expect(artifacts).not.toHaveProperty("initializerSignature");
  });
});
