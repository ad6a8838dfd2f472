/** The theme the user chose: a fixed one, or the system's. */
export type Theme = 'light' | 'dark' | 'system';
