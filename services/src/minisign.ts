import { createHash, createPrivateKey, sign, type KeyObject } from "node:crypto";

/** A minisign signer: the Ed25519 key and the key id of its public key file. */
export interface MinisignKey {
  privateKey: KeyObject;
  keyId: Buffer;
}

/** Reads the key id from a minisign public key file ("Ed" + 8-byte id + 32-byte key on line two). */
export function minisignKey(privateKeyPem: string, publicKeyFile: string): MinisignKey {
  const line = publicKeyFile.split("\n").find((l) => l && !l.startsWith("untrusted comment:"));
  const raw = Buffer.from(line ?? "", "base64");
  if (raw.length !== 42 || raw.subarray(0, 2).toString() !== "Ed") throw new Error("Not a minisign public key file");
  return { privateKey: createPrivateKey(privateKeyPem), keyId: raw.subarray(2, 10) };
}

/**
 * Signs bytes in minisign's prehashed form ("ED": Ed25519 over BLAKE2b-512 of the data) and returns the
 * signature file's text: untrusted comment, signature, trusted comment, global signature.
 */
export function minisignSign(key: MinisignKey, data: Buffer, trustedComment: string): string {
  const digest = createHash("blake2b512").update(data).digest();
  const signature = sign(null, digest, key.privateKey);
  const globalSignature = sign(null, Buffer.concat([signature, Buffer.from(trustedComment)]), key.privateKey);
  return [
    "untrusted comment: signature from minisign secret key",
    Buffer.concat([Buffer.from("ED"), key.keyId, signature]).toString("base64"),
    `trusted comment: ${trustedComment}`,
    globalSignature.toString("base64"),
    "",
  ].join("\n");
}
