/** An error answered in the authentication service's format: {errors:[{code,message,long_message,meta}]}. */
export class ApiError extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
    message: string,
    readonly longMessage: string = message,
    readonly meta: Record<string, unknown> = {},
  ) {
    super(message);
  }

  toJSON() {
    return { errors: [{ code: this.code, message: this.message, long_message: this.longMessage, meta: this.meta }] };
  }
}

export const signedOut = () => new ApiError(401, "signed_out", "Signed out", "You are signed out.");
export const notFound = (what = "resource") =>
  new ApiError(404, "resource_not_found", "not found", `The requested ${what} was not found.`);
export const invalidParam = (param: string, message = "is invalid") =>
  new ApiError(422, "form_param_format_invalid", message, `${param} ${message}`, { param_name: param });
export const missingParam = (param: string) =>
  new ApiError(422, "form_param_missing", "is missing", `${param} must be included.`, { param_name: param });
export const emailTaken = () =>
  new ApiError(422, "form_identifier_exists", "That email address is taken. Please try another.", "That email address is taken. Please try another.", { param_name: "email_address" });
