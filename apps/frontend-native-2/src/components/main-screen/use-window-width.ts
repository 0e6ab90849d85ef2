import { useEffect, useState } from "react";
import { magicBorder } from "./layout";

const read = () => window.innerWidth - magicBorder;

/** The window's inner width minus the border, updated on every "resize" event. */
export function useWindowWidth(): number {
  const [width, setWidth] = useState(read);
  useEffect(() => {
    const onResize = () => setWidth(read());
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return width;
}
