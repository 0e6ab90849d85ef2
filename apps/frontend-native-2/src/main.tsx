import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

const root = document.getElementById("root");
if (!root) throw new Error("Root element not found");

createRoot(root).render(
  <StrictMode>
    <div data-testid="placeholder" style={{ color: "#fff", padding: "1rem" }}>
      Notes - sundew
    </div>
  </StrictMode>,
);
