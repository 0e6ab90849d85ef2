// Automation runs print the page's console on standard output, where an object reads "[object Object]".
// There the console's error and warning methods write each object argument out as JSON, errors with
// their name, message, stack and cause, so that a failure's details reach the run's log.
(() => {
  const LIMIT = 4000;
  const render = (value) => {
    const seen = new WeakSet();
    try {
      const text = JSON.stringify(value, (_key, item) => {
        if (item instanceof Error) return { name: item.name, message: item.message, stack: item.stack, cause: item.cause, ...item };
        if (typeof item === "bigint") return String(item);
        if (item !== null && typeof item === "object") {
          if (seen.has(item)) return "[circular]";
          seen.add(item);
        }
        return item;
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
