import { useId } from "react";

const DOT_X = [4, 12, 20] as const;
const SPLINES = ".33,.66,.66,1;.33,0,.66,.33";

/** Three dots rising and falling in a wave, while the AI writes. */
export function MessageLoading() {
  // The dots chain their animations by id; a per-instance suffix keeps several instances apart.
  const suffix = useId().replace(/[^A-Za-z0-9_-]/g, "");
  const first = `spinner_qFRN_${suffix}`;
  const last = `spinner_OcgL_${suffix}`;
  const begins = [`0;${last}.end+0.25s`, `${first}.begin+0.1s`, `${first}.begin+0.2s`];
  return (
    <svg width="24" height="24" viewBox="0 0 24 24" xmlns="http://www.w3.org/2000/svg" className="text-foreground" role="img" aria-label="Generating">
      {DOT_X.map((x, index) => (
        <circle key={x} cx={x} cy="12" r="2" fill="currentColor">
          <animate
            id={index === 0 ? first : index === 2 ? last : undefined}
            begin={begins[index]}
            attributeName="cy"
            calcMode="spline"
            dur="0.6s"
            values="12;6;12"
            keySplines={SPLINES}
          />
        </circle>
      ))}
    </svg>
  );
}
