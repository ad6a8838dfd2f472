/** A value from the program that should be text; anything else counts as the empty text. */
export function textOf(value: unknown): string {
  return typeof value === 'string' ? value : '';
}
