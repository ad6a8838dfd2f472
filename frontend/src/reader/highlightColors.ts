/** The five highlight colours, in toolbar order; the names are the ones the program accepts. */
export const highlightColors = [
  { name: 'gold', hex: '#C5A55A' },
  { name: 'rose', hex: '#C4726C' },
  { name: 'sky', hex: '#6BA3BE' },
  { name: 'sage', hex: '#7FA77F' },
  { name: 'lavender', hex: '#9B8EC4' },
] as const;

export type HighlightColorName = (typeof highlightColors)[number]['name'];

/** The hex value of a colour name; a name outside the five takes gold's. */
export function colorHex(name: string): string {
  return (highlightColors.find((color) => color.name === name) ?? highlightColors[0]).hex;
}
