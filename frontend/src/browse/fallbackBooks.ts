import type { VolumeTabKey } from './tabs';

// Book titles listed when a tab's books cannot be loaded. The five volumes of
// the shipped library use its own titles, so a fallback entry still opens.

const bookOfMormon = [
  '1 Nephi', '2 Nephi', 'Jacob', 'Enos', 'Jarom', 'Omni', 'Words of Mormon', 'Mosiah',
  'Alma', 'Helaman', '3 Nephi', '4 Nephi', 'Mormon', 'Ether', 'Moroni',
];

const bible = [
  'Genesis', 'Exodus', 'Leviticus', 'Numbers', 'Deuteronomy', 'Joshua', 'Judges', 'Ruth',
  '1 Samuel', '2 Samuel', '1 Kings', '2 Kings', '1 Chronicles', '2 Chronicles', 'Ezra',
  'Nehemiah', 'Esther', 'Job', 'Psalms', 'Proverbs', 'Ecclesiastes', 'Song of Solomon',
  'Isaiah', 'Jeremiah', 'Lamentations', 'Ezekiel', 'Daniel', 'Hosea', 'Joel', 'Amos',
  'Obadiah', 'Jonah', 'Micah', 'Nahum', 'Habakkuk', 'Zephaniah', 'Haggai', 'Zechariah',
  'Malachi',
  'Matthew', 'Mark', 'Luke', 'John', 'Acts', 'Romans', '1 Corinthians', '2 Corinthians',
  'Galatians', 'Ephesians', 'Philippians', 'Colossians', '1 Thessalonians',
  '2 Thessalonians', '1 Timothy', '2 Timothy', 'Titus', 'Philemon', 'Hebrews', 'James',
  '1 Peter', '2 Peter', '1 John', '2 John', '3 John', 'Jude', 'Revelation',
];

const doctrineAndCovenants = [
  ...Array.from({ length: 138 }, (_, i) => `Section ${i + 1}`),
  'Official Declaration 1',
  'Official Declaration 2',
];

const pearlOfGreatPrice = [
  'Moses', 'Abraham', 'Joseph Smith—Matthew', 'Joseph Smith—History', 'Articles of Faith',
];

const coptic = [
  'Gospel of Thomas', 'Gospel of Philip', 'Gospel of Truth', 'Apocryphon of John',
  'Gospel of Mary', 'Sophia of Jesus Christ', 'Dialogue of the Saviour',
  'Treatise on the Resurrection', 'Thunder, Perfect Mind', 'Apocalypse of Peter',
  'Apocalypse of Paul', 'Pistis Sophia', 'Books of Jeu',
];

const deadSeaScrolls = [
  'Great Isaiah Scroll', 'Community Rule', 'Damascus Document', 'War Scroll',
  'Thanksgiving Hymns', 'Habakkuk Commentary', 'Genesis Apocryphon', 'Temple Scroll',
  'Copper Scroll', 'Songs of the Sabbath Sacrifice', 'Rule of the Congregation',
  'Book of Giants', 'Messianic Apocalypse',
];

const russianOrthodox = [
  '2 Esdras', 'Tobit', 'Judith', 'Wisdom of Solomon', 'Sirach', 'Baruch',
  'Letter of Jeremiah', '1 Maccabees', '2 Maccabees', '3 Maccabees', '3 Esdras',
  'Prayer of Manasseh', 'Psalm 151', 'Additions to Daniel',
];

const ancientWitnesses = [
  '1 Enoch', 'Jubilees', '2 Baruch', '4 Ezra', 'Testaments of the Twelve Patriarchs',
  'Ascension of Isaiah', 'Apocalypse of Abraham', 'Life of Adam and Eve', 'Odes of Solomon',
  'Psalms of Solomon', 'Shepherd of Hermas', 'Didache', '1 Clement',
];

export const fallbackBooks: Record<VolumeTabKey, readonly string[]> = {
  'BOOK OF MORMON': bookOfMormon,
  BIBLE: bible,
  'D&C': doctrineAndCovenants,
  'PEARL OF GREAT PRICE': pearlOfGreatPrice,
  COPTIC: coptic,
  'DEAD SEA SCROLLS': deadSeaScrolls,
  'RUSSIAN ORTHODOX': russianOrthodox,
  'ANCIENT WITNESSES': ancientWitnesses,
};
