import { dragRegion } from "@/lib/drag-region";

/** The black splash with the white logo, styled inline so it looks right before the style sheet loads. */
export function GenericAppLoading() {
  return (
    <div
      {...dragRegion}
      style={{
        display: "flex",
        height: "100%",
        width: "100%",
        alignItems: "center",
        justifyContent: "center",
        background: "#000",
      }}
    >
      <img src="/brand/sundew_logo_2022-white.svg" alt="sundew logo" style={{ height: "2rem" }} />
    </div>
  );
}
