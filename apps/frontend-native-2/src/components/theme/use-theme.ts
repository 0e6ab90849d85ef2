import { useLocalStorage } from "@sundew/utils";
import { useEffect } from "react";
import { z } from "zod";

export type Theme = "dark" | "light";

export const themeSchema = z.enum(["dark", "light"]);

/** The stored colour theme; keeps the class "dark" on the document element in step. */
export function useTheme(): [Theme, (theme: Theme) => void] {
  const [theme, setTheme] = useLocalStorage<Theme>("theme", "dark", themeSchema);
  useEffect(() => {
    document.documentElement.classList.toggle("dark", theme === "dark");
  }, [theme]);
  return [theme, setTheme];
}
