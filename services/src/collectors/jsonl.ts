import { appendFileSync, mkdirSync } from "node:fs";
import { dirname } from "node:path";
import { gunzipSync, inflateSync, brotliDecompressSync } from "node:zlib";

/** Appends JSON lines to one file (created readable by the owner only). */
export class JsonLines {
  constructor(readonly path: string) {
    mkdirSync(dirname(path), { recursive: true });
  }

  append(record: unknown): void {
    appendFileSync(this.path, `${JSON.stringify(record)}\n`, { mode: 0o600 });
  }
}

/** Undoes a Content-Encoding the SDKs may use; an unknown one is refused. */
export function decodeBody(body: Buffer, encoding: string | undefined): Buffer {
  switch ((encoding ?? "identity").toLowerCase()) {
    case "identity":
      return body;
    case "gzip":
      return gunzipSync(body);
    case "deflate":
      return inflateSync(body);
    case "br":
      return brotliDecompressSync(body);
    default:
      throw new Error(`Unsupported content encoding ${encoding}`);
  }
}
