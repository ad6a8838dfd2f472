// The Scripture Assistant: its panel, and the AI engine's model and set-up steps the first-run set-up shares.
export { AiPanel } from './AiPanel';
export {
  DOWNLOADING_MODEL,
  ENGINE_DID_NOT_START,
  installedText,
  listsMistral,
  MODEL_ID,
  MODEL_NAME,
  MODEL_SIZE,
  wait,
} from './engine';
export { usePullProgress } from './usePullProgress';
