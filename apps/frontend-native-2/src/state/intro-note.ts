/** Product name in the introduction note's heading. */
const PRODUCT_NAME = "sundew";
/** Where issues and feedback go, shown in the introduction note. */
const SUPPORT_ADDRESS = "support@sundew.app";

/** The first note of a user in a workspace that holds none of theirs. */
export const introNote = [
  `<h1>Welcome to ${PRODUCT_NAME}</h1>`,
  "<p>Your AI-powered notepad: quickly jot down what you are working on, and quickly get back to the insights you have collected.</p>",
  "<h2>Few initial notes</h2>",
  "<ul>",
  "<li><p>There are two modes: focus mode and journal mode.</p></li>",
  "<li><p>There are keyboard shortcuts; the important one is <code>cmd + esc</code>, which brings the app to the front from anywhere.</p></li>",
  "<li><p>You can invite colleagues to this workspace from the settings in the top right corner.</p></li>",
  `<li><p>Send issues and feedback by e-mail to <code>${SUPPORT_ADDRESS}</code>.</p></li>`,
  "</ul>",
].join("");
