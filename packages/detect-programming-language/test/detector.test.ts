import { createLanguageDetector } from "../src/detector.ts";
import { LANGUAGE_LABELS } from "../src/constants.ts";
import type { ModelOutput } from "../src/scorer.ts";
import { fakeScorer, outputOf } from "./fake-scorer.ts";
import { metricsOf, recordPackageLogs, textOf } from "./log-records.ts";

const records = recordPackageLogs();

async function readyDetector(output: ModelOutput) {
  const scorer = fakeScorer(output);
  const detector = createLanguageDetector(async () => scorer);
  await detector.init();
  return { detector, scorer };
}

const MAPPING_YAML = "name: sundew\nversion: 1\nitems:\n  - one\n  - two\n";
const CODE = "for (let i = 0; i < 10; i++) {\n  total += i;\n}\n";

describe("the decision over one model run", () => {
  it.each([
    // Deny list: never reported, and the runner-up is not considered.
    ["md is denied however high", { md: 0.99 }, CODE, null],
    ["ini is denied", { ini: 0.95 }, CODE, null],
    ["ml is denied", { ml: 0.95 }, CODE, null],
    ["a denied winner hides a strong runner-up", { md: 0.6, py: 0.4 }, CODE, null],
    // Thresholds, exceeded strictly, on the probability widened from 32 bits.
    ["py at 0.09 is below its 0.1", { py: 0.09 }, CODE, null],
    ["py at 0.11 passes its 0.1", { py: 0.11 }, CODE, { language: "py", confidence: Math.fround(0.11) }],
    ["sql at 0.11 passes its 0.1", { sql: 0.11 }, CODE, { language: "sql", confidence: Math.fround(0.11) }],
    ["ts at 0.09 is below its 0.1", { ts: 0.09 }, CODE, null],
    ["js at 0.29 is below the default 0.3", { js: 0.29 }, CODE, null],
    ["js at 0.31 passes the default 0.3", { js: 0.31 }, CODE, { language: "js", confidence: Math.fround(0.31) }],
    ["js at 0.3 passes once widened from 32 bits", { js: 0.3 }, CODE, { language: "js", confidence: Math.fround(0.3) }],
    ["yaml at 0.59 is below its 0.6", { yaml: 0.59 }, MAPPING_YAML, null],
    // Ties keep the model's label order ("c" comes before "py").
    ["equal probabilities go to the earlier label", { py: 0.45, c: 0.45 }, CODE, { language: "c", confidence: Math.fround(0.45) }],
    // "tex" needs a backslash in the caller's text.
    ["tex with a backslash", { tex: 0.8 }, "\\begin{document} hello \\end{document}", { language: "tex", confidence: Math.fround(0.8) }],
    ["tex without any backslash", { tex: 0.8 }, "begin document hello end document", null],
    // "yaml" must not hold "# " and must load as a mapping or a sequence.
    ["yaml that loads as a mapping", { yaml: 0.7 }, MAPPING_YAML, { language: "yaml", confidence: Math.fround(0.7) }],
    ["yaml that loads as a sequence", { yaml: 0.7 }, "- first item\n- second item\n", { language: "yaml", confidence: Math.fround(0.7) }],
    ["yaml with a comment '# '", { yaml: 0.9 }, `# settings\n${MAPPING_YAML}`, null],
    ["yaml with a heading '## '", { yaml: 0.9 }, `## settings\n${MAPPING_YAML}`, null],
    ["yaml that is one plain word", { yaml: 0.9 }, "onesingleplainwordonly", null],
    ["yaml that does not load", { yaml: 0.9 }, "key: [unclosed, sequence\nother: value\n", null],
    ["yaml that is a quoted scalar", { yaml: 0.9 }, '"just a quoted string here"', null],
  ])("%s", async (_name, probabilities, text, expected) => {
    const { detector } = await readyDetector(outputOf(probabilities));
    expect(await detector.detectProgrammingLanguage(text)).toEqual(expected);
  });

  it.each([
    ["yaml", 0.6, MAPPING_YAML],
    ["py", 0.1, CODE],
    ["go", 0.3, CODE],
  ])("refuses %s at exactly its threshold %s", async (label, threshold, text) => {
    const scores = Array.from(outputOf({}).scores!);
    scores[LANGUAGE_LABELS.indexOf(label)] = threshold;
    const { detector } = await readyDetector({ scores, labels: LANGUAGE_LABELS });
    expect(await detector.detectProgrammingLanguage(text)).toBeNull();
  });

  it("drops pairs whose label is empty", async () => {
    const labels = [...LANGUAGE_LABELS];
    labels[LANGUAGE_LABELS.indexOf("md")] = "";
    const { detector } = await readyDetector({ ...outputOf({ md: 0.9, go: 0.5 }), labels });
    expect(await detector.detectProgrammingLanguage(CODE)).toEqual({ language: "go", confidence: 0.5 });
  });
});

describe("text preparation", () => {
  it.each([
    ["19 characters are too short", "x".repeat(19), false],
    ["20 characters are run", "x".repeat(20), true],
    ["20 code units that shrink after CR LF folding are still run", "ab\r\n".repeat(5), true],
    ["two astral characters count as four code units", "😀😀", false],
  ])("%s", async (_name, text, runs) => {
    const { detector, scorer } = await readyDetector(outputOf({ go: 0.9 }));
    const result = await detector.detectProgrammingLanguage(text);
    expect(scorer.texts.length).toBe(runs ? 1 : 0);
    const tooShort = records.filter((r) => textOf(r) === "Text too short, skipping language detection");
    expect(tooShort.length).toBe(runs ? 0 : 1);
    if (!runs) {
      expect(tooShort[0].level).toBe("info");
      expect(result).toBeNull();
      expect(metricsOf(records)).toEqual([]);
    }
  });

  it("gives the model LF line ends where the text had CR LF, and leaves a lone CR", async () => {
    const { detector, scorer } = await readyDetector(outputOf({ go: 0.9 }));
    await detector.detectProgrammingLanguage("line one\r\nline two\rstill two\r\n");
    expect(scorer.texts).toEqual(["line one\nline two\rstill two\n"]);
  });

  it.each([
    ["99,999 characters stay whole", 99_999, 99_999],
    ["100,000 characters stay whole", 100_000, 100_000],
    ["100,001 characters are cut to 100,000", 100_001, 100_000],
    ["150,000 characters are cut to 100,000", 150_000, 100_000],
  ])("%s", async (_name, length, seen) => {
    const { detector, scorer } = await readyDetector(outputOf({ go: 0.9 }));
    await detector.detectProgrammingLanguage("a".repeat(length));
    expect(scorer.texts[0].length).toBe(seen);
  });

  it("checks tex and yaml on the whole text, not the cut one", async () => {
    const head = "x = 1\n".repeat(20_000); // 120,000 characters
    const tex = await readyDetector(outputOf({ tex: 0.9 }));
    expect(await tex.detector.detectProgrammingLanguage(`${head}\\section{End}`)).toEqual({
      language: "tex",
      confidence: Math.fround(0.9),
    });
    expect(tex.scorer.texts[0]).not.toContain("\\");

    const yaml = await readyDetector(outputOf({ yaml: 0.9 }));
    const longYaml = "key_0: value\n".repeat(10_000) + "# trailing comment\n";
    expect(longYaml.length).toBeGreaterThan(100_000);
    expect(await yaml.detector.detectProgrammingLanguage(longYaml)).toBeNull();
    expect(yaml.scorer.texts[0]).not.toContain("# ");
  });
});

describe("records of a run", () => {
  it("writes one properties-only metric record on success", async () => {
    const { detector } = await readyDetector(outputOf({ go: 0.9 }));
    await detector.detectProgrammingLanguage(CODE);
    const [metric, ...others] = metricsOf(records);
    expect(others).toEqual([]);
    expect(metric.level).toBe("info");
    expect(metric.properties).toMatchObject({
      opKind: "ml-language-detection",
      success: true,
      sd_log_metric: true,
      package: "@sundew/detect-programming-language@0.4.77",
    });
    expect(typeof metric.properties.duration).toBe("number");
    expect(metric.properties.duration as number).toBeGreaterThanOrEqual(0);
    // The message is the set of properties itself.
    expect(textOf(metric)).toBe("");
    expect(metric.message).toContainEqual(metric.properties);
  });

  it.each([
    ["scores", { scores: undefined, labels: LANGUAGE_LABELS }],
    ["labels", { scores: new Float32Array(54), labels: undefined }],
  ] as const)("logs 'Model output error' and a failed metric when %s are missing", async (_name, output) => {
    const { detector } = await readyDetector(output);
    expect(await detector.detectProgrammingLanguage(CODE)).toBeNull();
    const error = records.find((r) => textOf(r) === "Model output error");
    expect(error?.level).toBe("error");
    expect(error?.properties.error).toEqual(new Error("Model output error"));
    expect(metricsOf(records).map((r) => r.properties.success)).toEqual([false]);
  });
});

describe("model state", () => {
  function expectModelNotLoaded() {
    const record = records.find((r) => textOf(r) === "Model not loaded");
    expect(record?.level).toBe("error");
    expect(record?.properties.error).toEqual(new Error("Model not loaded"));
  }

  it("answers null with 'Model not loaded' before init", async () => {
    const scorer = fakeScorer(outputOf({ go: 0.9 }));
    const detector = createLanguageDetector(async () => scorer);
    expect(await detector.detectProgrammingLanguage(CODE)).toBeNull();
    expectModelNotLoaded();
    expect(scorer.texts).toEqual([]);
  });

  it("answers null while the loading is still running", async () => {
    let finish!: () => void;
    const scorer = fakeScorer(outputOf({ go: 0.9 }));
    const detector = createLanguageDetector(
      () => new Promise((resolve) => (finish = () => resolve(scorer))),
    );
    const loading = detector.init();
    expect(await detector.detectProgrammingLanguage(CODE)).toBeNull();
    expectModelNotLoaded();
    finish();
    await loading;
    expect(await detector.detectProgrammingLanguage(CODE)).toEqual({ language: "go", confidence: Math.fround(0.9) });
  });

  it("a detection that waits for the model starts the loading itself, and answers once it is done", async () => {
    let finish!: () => void;
    const scorer = fakeScorer(outputOf({ go: 0.9 }));
    const load = vi.fn(() => new Promise<typeof scorer>((resolve) => (finish = () => resolve(scorer))));
    const detector = createLanguageDetector(load);
    const answer = detector.detectWhenLoaded(CODE);
    expect(load).toHaveBeenCalledTimes(1);
    // The loading started at start-up is the same one: it is not started twice.
    const startUp = detector.init();
    finish();
    expect(await answer).toEqual({ language: "go", confidence: Math.fround(0.9) });
    await startUp;
    expect(load).toHaveBeenCalledTimes(1);
    expect(scorer.texts).toHaveLength(1);
  });

  it("a detection that waits for a loading that fails answers null without throwing", async () => {
    const detector = createLanguageDetector(async () => {
      throw new Error("weights do not match");
    });
    expect(await detector.detectWhenLoaded(CODE)).toBeNull();
    expectModelNotLoaded();
  });

  it("loads once however often init is called, also concurrently", async () => {
    const load = vi.fn(async () => fakeScorer(outputOf({ go: 0.9 })));
    const detector = createLanguageDetector(load);
    await Promise.all([detector.init(), detector.init(), detector.init()]);
    await detector.init();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it("keeps a failed loading failed: same error, no retry, detections null", async () => {
    const failure = new Error("weights do not match");
    const load = vi.fn(async () => {
      throw failure;
    });
    const detector = createLanguageDetector(load);
    await expect(detector.init()).rejects.toBe(failure);
    await expect(detector.init()).rejects.toBe(failure);
    expect(load).toHaveBeenCalledTimes(1);
    expect(await detector.detectProgrammingLanguage(CODE)).toBeNull();
    expectModelNotLoaded();
  });
});
