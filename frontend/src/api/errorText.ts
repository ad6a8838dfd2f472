/** The text of a failure: a command's rejection is its error text already; a thrown Error gives its message. */
export const errorText = (error: unknown): string => (error instanceof Error ? error.message : String(error));
