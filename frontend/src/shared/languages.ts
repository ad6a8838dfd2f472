/** The languages the chapter can be translated into, offered after "English". */
export const translationLanguages = [
  'Spanish',
  'French',
  'Portuguese',
  'German',
  'Italian',
  'Chinese',
  'Korean',
  'Japanese',
  'Russian',
  'Arabic',
] as const;
