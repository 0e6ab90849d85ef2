/** Texts shorter than this (UTF-16 code units) are never classified. */
export const MIN_CONTENT_SIZE = 20;

/** Texts at least this long are cut to their first this many code units. */
export const MAX_CONTENT_SIZE = 100_000;

/** Minimum probability, to be exceeded, for a label without its own threshold. */
export const DEFAULT_THRESHOLD = 0.3;

/** Labels that are never reported, even as the best match. */
export const LANGUAGE_DENY_LIST: readonly string[] = ["md", "ini", "ml"];

/** Per-label minimum probabilities, to be exceeded strictly. */
export const LANGUAGE_THRESHOLDS: Readonly<Record<string, number>> = {
  yaml: 0.6,
  tex: 0.3,
  sql: 0.1,
  ts: 0.1,
  py: 0.1,
};

/** The model's 54 labels in its output order. */
export const LANGUAGE_LABELS: readonly string[] = [
  "asm", "bat", "c", "cs", "cpp", "clj", "cmake", "cbl", "coffee", "css", "csv", "dart", "dm",
  "dockerfile", "ex", "erl", "f90", "go", "groovy", "hs", "html", "ini", "java", "js", "json", "jl",
  "kt", "lisp", "lua", "makefile", "md", "matlab", "mm", "ml", "pas", "pm", "php", "ps1", "prolog",
  "py", "r", "rb", "rs", "scala", "sh", "sql", "swift", "tex", "toml", "ts", "v", "vba", "xml", "yaml",
];

/** Names of the model's input and output tensors. */
export const MODEL_INPUT = "Placeholder:0";
export const MODEL_OUTPUT_SCORES = "head/predictions/probabilities:0";
export const MODEL_OUTPUT_CLASSES = "head/Tile:0";
