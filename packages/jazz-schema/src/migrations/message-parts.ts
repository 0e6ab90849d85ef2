import { co, type CoPlainText, type CoRichText, type Group } from "jazz-tools";
import { noop } from "@sundew/utils";
import { ChatMessageToolUIPart } from "../chat.ts";

type ToolPart = ChatMessageToolUIPart;

/** Any part kind whose `text` this system never fills. */
interface PartWithText {
  $jazz: {
    has(key: "text"): boolean;
    set(key: "text", value: CoRichText): void;
    owner: Group;
  };
}

/**
 * Gives a part without a stored `text` an empty one. A stored text that is merely not
 * loaded yet is kept: replacing it would write a new value on every load.
 */
export function migratePartText(part: PartWithText): undefined {
  if (!part.$jazz.has("text")) {
    part.$jazz.set("text", co.richText().create("", { owner: part.$jazz.owner }));
  }
}

/** Repairs a tool part and moves its legacy `input`/`output` JSON into the text fields. */
export function migrateToolPart(part: ToolPart): undefined {
  migratePartText(part);
  if (typeof part.state !== "string") {
    part.$jazz.set("state", "output-error");
    part.$jazz.set("input", null);
    part.$jazz.set("output", null);
    part.$jazz.set("errorText", "Tool call data not available");
  }
  // An absent field counts as not null, so it also starts the conversion.
  if (part.input !== null || part.output !== null) {
    // A failed conversion leaves the part as it was; the next first load tries again.
    void convertLegacyToolData(part).catch(noop);
  }
}

/** A text field's state after a load that catches its failure. */
function fieldText(
  part: ToolPart,
  key: "inputV2" | "outputV2",
): CoPlainText | "absent" | "unavailable" {
  if (!part.$jazz.has(key)) return "absent";
  const value = part[key];
  return value?.$isLoaded ? value : "unavailable";
}

/**
 * Background half of the tool part migration. A text field that is stored but could not
 * be loaded keeps its stored value and its legacy JSON stays, so a later load tries again.
 */
async function convertLegacyToolData(part: ToolPart): Promise<void> {
  const loaded = await ChatMessageToolUIPart.load(part.$jazz.id, {
    resolve: { inputV2: { $onError: "catch" }, outputV2: { $onError: "catch" } },
    loadAs: part.$jazz.loadedAs,
  });
  if (!loaded.$isLoaded) return;

  for (const [legacyKey, textKey] of [
    ["input", "inputV2"],
    ["output", "outputV2"],
  ] as const) {
    let text = fieldText(loaded, textKey);
    if (text === "absent") {
      text = co.plainText().create("", { owner: loaded.$jazz.owner });
      loaded.$jazz.set(textKey, text);
    }
    const legacy = loaded[legacyKey];
    if (legacy && text !== "unavailable") {
      text.$jazz.applyDiff(JSON.stringify(legacy));
      loaded.$jazz.set(legacyKey, null);
    }
  }
}
