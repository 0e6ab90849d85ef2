import type { io } from "@tensorflow/tfjs-core";

/** Model source for TensorFlow.js's graph-model loader, serving a description and weights held in memory. */
export class InMemoryIOHandler implements io.IOHandler {
  constructor(
    private readonly description: io.ModelJSON,
    private readonly weights: ArrayBuffer,
  ) {}

  async load(): Promise<io.ModelArtifacts> {
    const d = this.description;
    const artifacts: io.ModelArtifacts = {
      modelTopology: d.modelTopology,
      weightSpecs: d.weightsManifest.flatMap((group) => group.weights),
      weightData: this.weights,
      format: d.format,
      generatedBy: d.generatedBy,
      convertedBy: d.convertedBy,
    };
    if (d.trainingConfig != null) artifacts.trainingConfig = d.trainingConfig;
    if (d.signature != null) artifacts.signature = d.signature;
    if (d.userDefinedMetadata != null) artifacts.userDefinedMetadata = d.userDefinedMetadata;
    if (d.modelInitializer != null) artifacts.modelInitializer = d.modelInitializer;
    if (d.initializerSignature != null) artifacts.initializerSignature = d.initializerSignature;
    return artifacts;
  }
}
