/** The most characters (code points) of a search that the program reads. */
export const MAX_SEARCH_CHARACTERS = 500;

/** White space as the program splits words at it (the Unicode White_Space property). */
const WHITE_SPACE = /^[\t\n\v\f\r \u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]$/u;

/**
 * The search text sent to the program. The program reads only the first 500
 * characters, and a word cut there matches nothing, so a longer text ends at
 * the last white space at or before that point. A first word longer than the
 * whole allowance is left for the program to cut.
 */
export function searchText(text: string): string {
  const characters = [...text];
  if (characters.length <= MAX_SEARCH_CHARACTERS) return text;
  let end = MAX_SEARCH_CHARACTERS;
  while (end > 0 && !WHITE_SPACE.test(characters[end]) && !WHITE_SPACE.test(characters[end - 1])) end -= 1;
  return characters.slice(0, end > 0 ? end : MAX_SEARCH_CHARACTERS).join('');
}
