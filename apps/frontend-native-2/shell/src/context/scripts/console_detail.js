// Automation runs print the page's console on standard output, where an object reads "[object Object]".
// There the console's error and warning methods write each object argument out as JSON, errors with
// their name, message, stack and cause, so that a failure's details reach the run's log.
(() => {
  const LIMIT = 4000;
  const render = (value) => {
    // The objects on the way from the root to the item being written: an object met again among them
    // is a cycle ("[circular]"); one met again elsewhere is only shared and is written again.
    // `written` holds what was handed to JSON (an error's replacement), which is the holder of the
    // next items, beside the object it stands for in `ancestors`.
    const ancestors = [];
    const written = [];
    try {
      const text = JSON.stringify(value, function (_key, item) {
        while (written.length && written[written.length - 1] !== this) {
          written.pop();
          ancestors.pop();
        }
        if (typeof item === "bigint") return String(item);
        if (item === null || typeof item !== "object") return item;
        if (ancestors.includes(item)) return "[circular]";
        const out = item instanceof Error ? { name: item.name, message: item.message, stack: item.stack, cause: item.cause, ...item } : item;
        ancestors.push(item);
        written.push(out);
        return out;
      });
      if (text === undefined) return String(value);
      return text.length > LIMIT ? `${text.slice(0, LIMIT)}...` : text;
    } catch {
      return String(value);
    }
  };
  for (const level of ["error", "warn"]) {
    const original = console[level];
    console[level] = function (...args) {
      return original.apply(this, args.map((arg) => (arg !== null && typeof arg === "object" ? render(arg) : arg)));
    };
  }
})();
