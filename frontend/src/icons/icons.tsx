import { LineIcon, SolidIcon, StrokedSvg, type IconProps } from './Icon';

export type { IconProps } from './Icon';

export const OpenBookIcon = (props: IconProps) => (
  <LineIcon {...props}>
    <path d="M12 6.5C10 5 7 4.5 3 5v13c4-.5 7 0 9 1.5 2-1.5 5-2 9-1.5V5c-4-.5-7 0-9 1.5z" />
    <path d="M12 6.5v13" />
    <path d="M5.5 9h4M5.5 12h4M5.5 15h4M14.5 9h4M14.5 12h4M14.5 15h4" />
  </LineIcon>
);

export const HeraldIcon = (props: IconProps) => (
  <LineIcon {...props}>
    <circle cx="6" cy="5.5" r="2" />
    <path d="M6 7.5v8.5" />
    <path d="M6 10.5l3-2.5" />
    <path d="M8.5 7.2L18.5 4l2-1v6l-2-1-10 .3z" />
    <path d="M6 16l-2 4M6 16l2 4" />
    <path d="M2.5 20.5h7" />
  </LineIcon>
);

export const CrossIcon = (props: IconProps) => (
  <LineIcon {...props}>
    <path d="M12 3v18M7 8h10" />
  </LineIcon>
);

export const FlameIcon = (props: IconProps) => (
  <LineIcon {...props}>
    <path d="M12 3c1 3.5 5 5.5 5 10a5 5 0 0 1-10 0c0-2.5 1.5-4 2.5-5.5.3 1.8 1 2.8 2 3.5C12 9 11.5 6 12 3z" />
    <path d="M12 21a2.5 2.5 0 0 1-2.5-2.5c0-1.5 1.5-2.5 2.5-4 1 1.5 2.5 2.5 2.5 4A2.5 2.5 0 0 1 12 21z" />
  </LineIcon>
);

const oliveLeaves: Array<[number, number, number]> = [
  [7.2, 18.6, 45],
  [5.4, 15, 45],
  [12.2, 13.6, 45],
  [10.4, 10, 45],
  [17.2, 8.6, 45],
  [15.4, 5, 45],
  [20.2, 3.8, -45],
];

export const OliveBranchIcon = (props: IconProps) => (
  <LineIcon {...props}>
    <path d="M3.5 20.5L19 5" />
    {oliveLeaves.map(([cx, cy, angle]) => (
      <ellipse key={`${cx}-${cy}`} cx={cx} cy={cy} rx="2" ry="0.9" transform={`rotate(${angle} ${cx} ${cy})`} />
    ))}
  </LineIcon>
);

export const ScrollIcon = (props: IconProps) => (
  <LineIcon {...props}>
    <path d="M6 6a2 2 0 0 1 2-2h10a2 2 0 0 1 0 4H8a2 2 0 0 1-2-2z" />
    <path d="M8 8v10a2 2 0 0 1-2 2h11a2 2 0 0 0 2-2V8" />
    <path d="M6 20a2 2 0 0 1 0-4h2" />
    <path d="M11 11h5M11 14h5M11 17h3" />
  </LineIcon>
);

export const FeatherIcon = (props: IconProps) => (
  <LineIcon {...props}>
    <path d="M20.2 3.8c-6.5.3-12 5.2-13.4 11.9L5 20.5" />
    <path d="M20.2 3.8c-.3 6.5-5.2 12-11.9 13.4" />
    <path d="M9 15l6.5-6.5M11.5 9.5H16M14.5 12.5H18" />
  </LineIcon>
);

export const OrthodoxCrossIcon = (props: IconProps) => (
  <LineIcon {...props}>
    <path d="M12 2.5v19M10 5h4M7 9h10M9 15l6 2" />
  </LineIcon>
);

export const MusicNotesIcon = (props: IconProps) => (
  <LineIcon {...props}>
    <ellipse cx="7" cy="18" rx="2.5" ry="2" fill="currentColor" />
    <ellipse cx="17" cy="16" rx="2.5" ry="2" fill="currentColor" />
    <path d="M9.5 18V6M19.5 16V4M9.5 6l10-2" />
  </LineIcon>
);

export const QuillIcon = (props: IconProps) => (
  <LineIcon {...props}>
    <path d="M19.5 3.5C13 4.5 8.5 9 7 15.5l-.6 2.8" />
    <path d="M19.5 3.5c-.5 5-3.5 9-9.5 11" />
    <path d="M10 11h4.5" />
    <path d="M3 21h10" />
  </LineIcon>
);

export const HighlighterIcon = (props: IconProps) => (
  <LineIcon {...props}>
    <path d="M15 3l6 6-9 9-6-6z" />
    <path d="M6 12l-2.5 4.5 4 4L12 18" />
    <path d="M3 21.5h5" />
  </LineIcon>
);

export const BookmarkIcon = (props: IconProps) => (
  <LineIcon {...props}>
    <path d="M6 3h12v18l-6-4-6 4z" />
  </LineIcon>
);

export const GearIcon = (props: IconProps) => (
  <LineIcon {...props}>
    <path d="M19.11 9.32L21.76 9.82L21.76 14.18L19.11 14.68L18.92 15.14L20.44 17.36L17.36 20.44L15.14 18.92L14.68 19.11L14.18 21.76L9.82 21.76L9.32 19.11L8.86 18.92L6.64 20.44L3.56 17.36L5.08 15.14L4.89 14.68L2.24 14.18L2.24 9.82L4.89 9.32L5.08 8.86L3.56 6.64L6.64 3.56L8.86 5.08L9.32 4.89L9.82 2.24L14.18 2.24L14.68 4.89L15.14 5.08L17.36 3.56L20.44 6.64L18.92 8.86Z" />
    <circle cx="12" cy="12" r="3" />
  </LineIcon>
);

export const GlobeIcon = (props: IconProps) => (
  <LineIcon {...props}>
    <circle cx="12" cy="12" r="9" />
    <ellipse cx="12" cy="12" rx="4" ry="9" />
    <path d="M3 12h18M4.2 7.5h15.6M4.2 16.5h15.6" />
  </LineIcon>
);

export const SpeakerIcon = (props: IconProps) => (
  <LineIcon {...props}>
    <path d="M4 9h3l5-4v14l-5-4H4z" />
    <path d="M15.5 9a4 4 0 0 1 0 6M18 6.5a7.5 7.5 0 0 1 0 11" />
  </LineIcon>
);

export const BrainIcon = (props: IconProps) => (
  <LineIcon {...props}>
    <path d="M12 5a3 3 0 0 0-5.5-1.5A3 3 0 0 0 4 7.5a3 3 0 0 0-1 5 3 3 0 0 0 2 4.5A3 3 0 0 0 9 20a3 3 0 0 0 3-1.5" />
    <path d="M12 5a3 3 0 0 1 5.5-1.5A3 3 0 0 1 20 7.5a3 3 0 0 1 1 5 3 3 0 0 1-2 4.5A3 3 0 0 1 15 20a3 3 0 0 1-3-1.5" />
    <path d="M12 5v13.5" />
    <path d="M7 9.5c1 0 2 .5 2.5 1.5M17 9.5c-1 0-2 .5-2.5 1.5M7.5 14.5c1-.5 2 0 2.5 1M16.5 14.5c-1-.5-2 0-2.5 1" />
  </LineIcon>
);

export const SunIcon = (props: IconProps) => (
  <LineIcon {...props}>
    <circle cx="12" cy="12" r="4" />
    <path d="M12 2.5v2M12 19.5v2M2.5 12h2M19.5 12h2M5.3 5.3l1.4 1.4M17.3 17.3l1.4 1.4M5.3 18.7l1.4-1.4M17.3 6.7l1.4-1.4" />
  </LineIcon>
);

export const MoonIcon = (props: IconProps) => (
  <LineIcon {...props}>
    <path d="M20 14.5A8 8 0 1 1 9.5 4a6.5 6.5 0 0 0 10.5 10.5z" />
  </LineIcon>
);

export const SearchIcon = (props: IconProps) => (
  <LineIcon {...props}>
    <circle cx="11" cy="11" r="6.5" />
    <path d="M16 16l4.5 4.5" />
  </LineIcon>
);

export const ChevronLeftIcon = (props: IconProps) => (
  <LineIcon {...props}>
    <path d="M15 5l-7 7 7 7" />
  </LineIcon>
);

export const CloseIcon = (props: IconProps) => (
  <LineIcon {...props}>
    <path d="M6 6l12 12M18 6L6 18" />
  </LineIcon>
);

export const CopyIcon = (props: IconProps) => (
  <LineIcon {...props}>
    <rect x="8" y="8" width="12" height="12" rx="2" />
    <path d="M16 8V6a2 2 0 0 0-2-2H6a2 2 0 0 0-2 2v8a2 2 0 0 0 2 2h2" />
  </LineIcon>
);

export const ShareIcon = (props: IconProps) => (
  <LineIcon {...props}>
    <circle cx="18" cy="5" r="2.5" />
    <circle cx="6" cy="12" r="2.5" />
    <circle cx="18" cy="19" r="2.5" />
    <path d="M8.2 10.8l7.6-4.4M8.2 13.2l7.6 4.4" />
  </LineIcon>
);

export const PlayIcon = (props: IconProps) => (
  <SolidIcon {...props}>
    <path d="M7 4.5v15l12.5-7.5z" />
  </SolidIcon>
);

export const PauseIcon = (props: IconProps) => (
  <SolidIcon {...props}>
    <rect x="6" y="4.5" width="4" height="15" rx="1" />
    <rect x="14" y="4.5" width="4" height="15" rx="1" />
  </SolidIcon>
);

export const StopIcon = (props: IconProps) => (
  <SolidIcon {...props}>
    <rect x="5.5" y="5.5" width="13" height="13" rx="2" />
  </SolidIcon>
);

export const SkipBackIcon = (props: IconProps) => (
  <SolidIcon {...props}>
    <rect x="5" y="5" width="2.2" height="14" rx="0.6" />
    <path d="M19 5v14L8.5 12z" />
  </SolidIcon>
);

export const SkipForwardIcon = (props: IconProps) => (
  <SolidIcon {...props}>
    <path d="M5 5v14l10.5-7z" />
    <rect x="16.8" y="5" width="2.2" height="14" rx="0.6" />
  </SolidIcon>
);

/** Two lines with a diamond between them; its height follows the width (200 × 12). */
export const OrnamentalDivider = ({ size = 200, className }: IconProps) => (
  <StrokedSvg className={className} width={size} height={(size * 12) / 200} viewBox="0 0 200 12" strokeWidth={1}>
    <path d="M12 6h76M112 6h76" />
    <path d="M100 1l5 5-5 5-5-5z" />
    <circle cx="5" cy="6" r="1.5" fill="currentColor" />
    <circle cx="195" cy="6" r="1.5" fill="currentColor" />
  </StrokedSvg>
);
