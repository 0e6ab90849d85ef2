import { co } from "jazz-tools";
import { useAccount } from "jazz-tools/react";
import { motion, useMotionValue } from "motion/react";
import { ZoomInIcon, ZoomOutIcon } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { Spinner } from "@/components/feedback/spinner";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "@/components/ui/dialog";

const ZOOM_STEP = 0.25;
const MAX_ZOOM = 3;
const MIN_ZOOM = 0.5;
/** How far a zoomed image can be dragged from its centre, in pixels each way. */
const DRAG_LIMIT = 300;

export const zoomIn = (zoom: number) => Math.min(zoom + ZOOM_STEP, MAX_ZOOM);
export const zoomOut = (zoom: number) => Math.max(zoom - ZOOM_STEP, MIN_ZOOM);
export const zoomLabel = (zoom: number) => `${Math.round(zoom * 100)}%`;

const ImageDefinition = co.image();

/**
 * An object URL of the image's full-size stream, loaded the first time `wanted`
 * is true (as the current account) and kept for the rest of the view; revoked
 * when the view goes away.
 */
function useFullSizeImage(imageId: string, wanted: boolean): string | null {
  const me = useAccount();
  const [url, setUrl] = useState<string | null>(null);
  const requested = useRef(false);
  const current = useRef<string | null>(null);

  useEffect(() => {
    if (!wanted || requested.current || !me.$isLoaded) return;
    requested.current = true;
    void (async () => {
      const image = await ImageDefinition.load(imageId, { resolve: { original: true }, loadAs: me });
      const blob = image.$isLoaded ? image.original?.toBlob() : undefined;
      if (!blob) {
        requested.current = false;
        return;
      }
      if (current.current) URL.revokeObjectURL(current.current);
      current.current = URL.createObjectURL(blob);
      setUrl(current.current);
    })();
  }, [wanted, imageId, me]);

  useEffect(
    () => () => {
      if (current.current) URL.revokeObjectURL(current.current);
    },
    [],
  );
  return url;
}

export interface ImageZoomDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The image definition shown. */
  imageId: string;
  fileName: string;
}

/**
 * The full-size image in a dialog of 90% of the window, zoomed from 50% to
 * 300% in steps of 25%; above 100% it can be dragged around its centre.
 */
export function ImageZoomDialog({ open, onOpenChange, imageId, fileName }: ImageZoomDialogProps) {
  const [zoom, setZoom] = useState(1);
  const x = useMotionValue(0);
  const y = useMotionValue(0);
  const url = useFullSizeImage(imageId, open);

  const changeOpen = useCallback(
    (next: boolean) => {
      if (!next) {
        setZoom(1);
        x.set(0);
        y.set(0);
      }
      onOpenChange(next);
    },
    [onOpenChange, x, y],
  );

  return (
    <Dialog open={open} onOpenChange={changeOpen}>
      <DialogContent className="flex h-[90vh] w-[90vw] max-w-none flex-col overflow-hidden">
        <DialogTitle className="sr-only">{fileName}</DialogTitle>
        <DialogDescription className="sr-only">{`Zoomed view of file ${fileName}`}</DialogDescription>
        <div className="flex items-center gap-2">
          <Button variant="outline" size="icon" aria-label="Zoom out" onClick={() => setZoom(zoomOut)}>
            <ZoomOutIcon className="size-4" />
          </Button>
          <span className="w-12 text-center text-sm tabular-nums" data-testid="zoom-level">
            {zoomLabel(zoom)}
          </span>
          <Button variant="outline" size="icon" aria-label="Zoom in" onClick={() => setZoom(zoomIn)}>
            <ZoomInIcon className="size-4" />
          </Button>
        </div>
        <div className="flex min-h-0 flex-1 items-center justify-center overflow-hidden">
          {url ? (
            <motion.img
              src={url}
              alt={fileName}
              draggable={false}
              className="max-h-full max-w-full object-contain"
              style={{ x, y, scale: zoom, cursor: zoom > 1 ? "grab" : "default" }}
              drag={zoom > 1}
              dragConstraints={{ left: -DRAG_LIMIT, right: DRAG_LIMIT, top: -DRAG_LIMIT, bottom: DRAG_LIMIT }}
              dragElastic={0.1}
              dragMomentum={false}
            />
          ) : (
            <div className="flex items-center gap-2 text-sm text-muted-foreground">
              <Spinner />
              Loading full image...
            </div>
          )}
        </div>
      </DialogContent>
    </Dialog>
  );
}
