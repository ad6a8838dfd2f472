import type { FunctionComponent } from 'preact';
import {
  CrossIcon,
  FeatherIcon,
  FlameIcon,
  HeraldIcon,
  MusicNotesIcon,
  OliveBranchIcon,
  OpenBookIcon,
  OrthodoxCrossIcon,
  ScrollIcon,
  type IconProps,
} from '../icons/icons';
import type { TabKey } from './tabs';

export const tabIcons: Record<TabKey, FunctionComponent<IconProps>> = {
  'BOOK OF MORMON': HeraldIcon,
  BIBLE: CrossIcon,
  'D&C': FlameIcon,
  'PEARL OF GREAT PRICE': OliveBranchIcon,
  COPTIC: ScrollIcon,
  'DEAD SEA SCROLLS': FeatherIcon,
  'RUSSIAN ORTHODOX': OrthodoxCrossIcon,
  'ANCIENT WITNESSES': OpenBookIcon,
  HYMNS: MusicNotesIcon,
};
