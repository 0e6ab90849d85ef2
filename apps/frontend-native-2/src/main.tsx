// The entry stays small, so the page's first script runs as soon as the document arrives and the
// splash stays up while the application's modules load.
import "@/index.css";

void import("@/bootstrap").then(({ bootstrap }) => bootstrap());
