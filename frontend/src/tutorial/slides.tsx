import type { ComponentChildren } from 'preact';
import {
  BookmarkIcon,
  BrainIcon,
  ChevronLeftIcon,
  CrossIcon,
  FeatherIcon,
  FlameIcon,
  GlobeIcon,
  HeraldIcon,
  HighlighterIcon,
  MoonIcon,
  MusicNotesIcon,
  OliveBranchIcon,
  OpenBookIcon,
  OrnamentalDivider,
  OrthodoxCrossIcon,
  QuillIcon,
  ScrollIcon,
  SearchIcon,
  SpeakerIcon,
} from '../icons/icons';

export interface TutorialFeature {
  /** What stands before the label: an icon, a numbered step or a colour dot. */
  icon: ComponentChildren;
  label: string;
}

export interface TutorialSlide {
  title: string;
  subtitle: string;
  description: string;
  icon: ComponentChildren;
  features?: TutorialFeature[];
}

const FEATURE_ICON = 20;

const step = (n: number, label: string): TutorialFeature => ({
  icon: <span class="tutorial-nav-step">{n}</span>,
  label,
});

// The five highlight colours at half strength, each with the use it suggests.
const colour = (background: string, label: string): TutorialFeature => ({
  icon: <span class="tutorial-color-dot" style={{ background }} />,
  label,
});

export const tutorialSlides: TutorialSlide[] = [
  {
    title: 'Welcome to Lectaria',
    subtitle: 'Your personal scripture study companion',
    description:
      'Explore sacred texts from multiple traditions — all in one beautiful, offline app. This brief guide will show you around.',
    icon: <OpenBookIcon size={64} />,
  },
  {
    title: 'Sacred Library',
    subtitle: '8 volumes of scripture at your fingertips',
    description:
      'Browse across multiple canons and traditions. Each volume has its own icon in the navigation bar. Click any tab to explore its books, chapters, and verses.',
    icon: <OpenBookIcon size={48} />,
    features: [
      { icon: <HeraldIcon size={FEATURE_ICON} />, label: 'Book of Mormon' },
      { icon: <CrossIcon size={FEATURE_ICON} />, label: 'Holy Bible (KJV)' },
      { icon: <FlameIcon size={FEATURE_ICON} />, label: 'Doctrine & Covenants' },
      { icon: <OliveBranchIcon size={FEATURE_ICON} />, label: 'Pearl of Great Price' },
      { icon: <FeatherIcon size={FEATURE_ICON} />, label: 'Coptic Bible' },
      { icon: <ScrollIcon size={FEATURE_ICON} />, label: 'Dead Sea Scrolls' },
      { icon: <OrthodoxCrossIcon size={FEATURE_ICON} />, label: 'Russian Orthodox' },
      { icon: <MusicNotesIcon size={FEATURE_ICON} />, label: 'Hymns' },
    ],
  },
  {
    title: 'Navigate with Ease',
    subtitle: 'Books, chapters, and verses',
    description:
      'Select a volume tab, choose a book from the sidebar, pick a chapter from the grid, and read verses in a beautiful, distraction-free layout with drop caps and gold ornamentation.',
    icon: <ChevronLeftIcon size={48} />,
    features: [
      step(1, 'Choose a volume tab'),
      step(2, 'Select a book from the sidebar'),
      step(3, 'Pick a chapter number'),
      step(4, 'Read and study the text'),
    ],
  },
  {
    title: 'Search Across All Scripture',
    subtitle: 'Full-text search powered by FTS5',
    description:
      'Use the search bar to find any word or phrase across all volumes instantly. Results show the full reference and text snippet so you can jump right to the verse.',
    icon: <SearchIcon size={48} />,
  },
  {
    title: 'Highlight & Take Notes',
    subtitle: '5 colored pencils for your study',
    description:
      'Click any verse to reveal the study toolbar. Highlight with five colors — each with a suggested purpose — and add personal notes that are saved automatically.',
    icon: <HighlighterIcon size={48} />,
    features: [
      colour('rgba(197,165,90,0.5)', 'Gold — Key doctrine'),
      colour('rgba(196,114,108,0.5)', 'Rose — Promises & covenants'),
      colour('rgba(107,163,190,0.5)', 'Sky — Prophecy'),
      colour('rgba(127,167,127,0.5)', 'Sage — Commandments'),
      colour('rgba(155,142,196,0.5)', 'Lavender — Personal inspiration'),
    ],
  },
  {
    title: 'Study Tools',
    subtitle: 'Copy, note, and explore related talks',
    description:
      "Select any verse to copy or share it, highlight it, or write a note with the quill icon. Below each chapter, discover related General Conference talks from prophets and apostles, cross-referenced to the scripture you're reading.",
    icon: <QuillIcon size={48} />,
    features: [
      { icon: <QuillIcon size={FEATURE_ICON} />, label: 'Highlight, note, copy & share verses' },
      { icon: <BookmarkIcon size={FEATURE_ICON} />, label: 'My Study — review all highlights & notes' },
      { icon: <OpenBookIcon size={FEATURE_ICON} />, label: 'Related talks from prophets & leaders' },
    ],
  },
  {
    title: 'Powerful Features',
    subtitle: 'Read aloud, translate, and explore with AI',
    description:
      "Listen to chapters read aloud using your system's text-to-speech. Translate verses into other languages. Ask an AI assistant to explain passages or research themes across all scripture.",
    icon: <BrainIcon size={48} />,
    features: [
      { icon: <SpeakerIcon size={FEATURE_ICON} />, label: 'Read Aloud — system TTS, verse by verse' },
      { icon: <GlobeIcon size={FEATURE_ICON} />, label: 'Language — translate to 10+ languages' },
      { icon: <BrainIcon size={FEATURE_ICON} />, label: 'AI Assistant — powered by local Mistral 7B' },
      { icon: <MoonIcon size={FEATURE_ICON} />, label: 'Dark Mode — easy on the eyes' },
    ],
  },
  {
    title: 'Begin Your Study',
    subtitle: '"Ask, and it shall be given you; seek, and ye shall find"',
    description:
      "You're all set. Select a volume from the tabs above to begin exploring. You can revisit this tutorial anytime from the Settings menu.",
    icon: <OrnamentalDivider size={160} />,
  },
];
