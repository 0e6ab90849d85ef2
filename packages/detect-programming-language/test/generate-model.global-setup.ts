import { generateModelModule } from "../scripts/generate-model.mjs";

export default async function setup() {
  await generateModelModule();
}
