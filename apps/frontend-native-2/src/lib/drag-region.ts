/**
 * Marks an element as a window drag region: the shell's drag-region script
 * starts a window drag on a primary press there (maximise on a double press).
 */
export const DRAG_REGION_ATTRIBUTE = "data-drag-region";

/** Spread onto an element to make it a drag region. */
export const dragRegion = { [DRAG_REGION_ATTRIBUTE]: "" } as const;
