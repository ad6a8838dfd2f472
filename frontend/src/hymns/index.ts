export { HymnViewer } from './HymnViewer';
