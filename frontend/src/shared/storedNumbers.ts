// Numbers the page keeps as texts in the settings store. The store accepts a
// wider range than the settings view offers (and forms such as "+0175"), so
// every reader goes through here: a stored value is used only as a whole number
// the view's control can show, never copied into the page as it stands.

export interface NumberSetting {
  key: 'fontSize' | 'ttsRate';
  min: number;
  max: number;
  fallback: number;
}

export const FONT_SIZE: NumberSetting = { key: 'fontSize', min: 14, max: 24, fallback: 18 };
export const READING_SPEED: NumberSetting = { key: 'ttsRate', min: 100, max: 300, fallback: 175 };

const WHOLE_NUMBER = /^[+-]?[0-9]+$/;

/** The stored text as a whole number within the setting's range, or null when it is anything else. */
export function storedNumber(setting: NumberSetting, stored: unknown): number | null {
  if (typeof stored !== 'string' || !WHOLE_NUMBER.test(stored)) return null;
  const value = Number(stored);
  return value >= setting.min && value <= setting.max ? value : null;
}

/** The stored number, or the setting's default when nothing usable is stored. */
export const storedNumberOrDefault = (setting: NumberSetting, stored: unknown): number =>
  storedNumber(setting, stored) ?? setting.fallback;
