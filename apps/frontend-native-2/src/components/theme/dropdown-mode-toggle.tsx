import { MoonIcon, SunIcon } from "lucide-react";
import { DropdownMenuItem } from "@/components/ui/dropdown-menu";
import { useTheme } from "@/components/theme/use-theme";

/** The settings menus' theme item: switches between the dark and the light theme. */
export function DropdownModeToggle({ iconClassName }: { iconClassName?: string }) {
  const [theme, setTheme] = useTheme();
  const isDark = theme === "dark";
  return (
    <DropdownMenuItem onSelect={() => setTheme(theme === "light" ? "dark" : "light")}>
      {isDark ? <MoonIcon className={iconClassName} /> : <SunIcon className={iconClassName} />}
      {isDark ? "Set Light" : "Set Dark"}
    </DropdownMenuItem>
  );
}
