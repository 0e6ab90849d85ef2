/** Path of the generated model module. */
export declare const OUTPUT_PATH: string;
/** Builds the model module's text from the model description text and the weight bytes. */
export declare function renderModule(descriptionText: string, weightBytes: Uint8Array): string;
/** Generates the model module unless it is up to date; resolves to whether it was written. */
export declare function generateModelModule(options?: { force?: boolean }): Promise<boolean>;
