import { base64ToArrayBuffer } from "../src/base64.ts";

const bytesOf = (buffer: ArrayBuffer) => Array.from(new Uint8Array(buffer));

describe("base64ToArrayBuffer", () => {
  const random = Uint8Array.from({ length: 257 }, (_, i) => (i * 151 + 7) % 256);

  it.each([
    ["empty text", ""],
    ["one byte, two padding characters", "Zg=="],
    ["two bytes, one padding character", "Zm8="],
    ["three bytes, no padding", "Zm9v"],
    ["four bytes", "Zm9vYg=="],
    ["five bytes", "Zm9vYmE="],
    ["six bytes", "Zm9vYmFy"],
    ["every byte value, with + and /", Buffer.from(random).toString("base64")],
  ])("decodes %s like RFC 4648", (_name, text) => {
    expect(bytesOf(base64ToArrayBuffer(text))).toEqual(Array.from(Buffer.from(text, "base64")));
  });

  it("gives three quarters of the length less one per final '='", () => {
    expect(base64ToArrayBuffer("AAAA").byteLength).toBe(3);
    expect(base64ToArrayBuffer("AAA=").byteLength).toBe(2);
    expect(base64ToArrayBuffer("AA==").byteLength).toBe(1);
  });

  it.each([
    ["a length that is not a multiple of four", "Zm9"],
    ["padding inside the text", "Zg==Zm9v"],
    ["padding in the third-last place", "Z==="],
    ["only padding", "===="],
    ["a space", "Zm 9"],
    ["a URL-safe character", "Zm-v"],
    ["a character beyond ASCII", "Zm9é"],
  ])("refuses %s with 'Invalid character found.'", (_name, text) => {
    expect(() => base64ToArrayBuffer(text)).toThrow(new Error("Invalid character found."));
  });
});
