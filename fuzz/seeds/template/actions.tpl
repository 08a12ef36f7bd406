{{ define "n" }}{{ .name | printf "%q" }}{{ end }}{{ range $i, $t := .tags }}{{ $i }}={{ $t }}{{ else }}none{{ end }}
{{ if and .on (gt .replicas 1) }}{{ template "n" . }}{{ end }}{{ with .nested }}{{ .k }}{{ end }}{{ index .tags 1 }}{{ len .tags }}
