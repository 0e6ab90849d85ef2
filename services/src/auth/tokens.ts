import { randomBytes } from "node:crypto";
import { SignJWT, calculateJwkThumbprint, exportJWK, importPKCS8, importSPKI, type CryptoKey, type JWK } from "jose";

/** Claims every session token carries. */
export interface SessionClaims {
  sub: string;
  sid: string;
  azp?: string;
  [claim: string]: unknown;
}

/** Signs the RS256 session tokens and publishes their key set. */
export class TokenSigner {
  private constructor(
    private readonly privateKey: CryptoKey,
    readonly publicJwk: JWK & { kid: string },
    readonly issuer: string,
    readonly lifetimeSeconds: number,
  ) {}

  static async create(opts: { privateKeyPem: string; publicKeyPem: string; issuer: string; lifetimeSeconds: number }) {
    const privateKey = await importPKCS8(opts.privateKeyPem, "RS256");
    const publicKey = await importSPKI(opts.publicKeyPem, "RS256", { extractable: true });
    const jwk = await exportJWK(publicKey);
    const kid = `ins_${(await calculateJwkThumbprint(jwk)).slice(0, 27)}`;
    return new TokenSigner(privateKey, { ...jwk, kid, alg: "RS256", use: "sig" }, opts.issuer, opts.lifetimeSeconds);
  }

  /** A signed token for the given claims, valid from now for the signer's lifetime. */
  async sign(claims: SessionClaims, now = Date.now()): Promise<string> {
    const iat = Math.floor(now / 1000);
    return new SignJWT({ ...claims })
      .setProtectedHeader({ alg: "RS256", kid: this.publicJwk.kid, typ: "JWT" })
      .setIssuer(this.issuer)
      .setIssuedAt(iat)
      .setNotBefore(iat - 10)
      .setExpirationTime(iat + this.lifetimeSeconds)
      .setJti(randomBytes(10).toString("hex"))
      .sign(this.privateKey);
  }

  jwks(): { keys: JWK[] } {
    return { keys: [this.publicJwk] };
  }
}
